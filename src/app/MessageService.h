#pragma once

#include <QString>

class QWidget;

// Every message box of the program goes through this service, so tests can
// replace the boxes with a scripted fake.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // Error box with an OK button: refusals, failed checks, platform errors.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // Warning box with an OK button: a device that gave no usable reply.
    virtual void showWarning(QWidget* parent, const QString& text) = 0;
    // Confirmation box with Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // File dialogs: the path the user chose, or the empty text when the
    // dialog was cancelled. filter is a file dialog filter ("CSV (*.csv)");
    // suggested names the file the dialog proposes (its folder and name).
    virtual QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggested,
                                     const QString& filter) = 0;
    virtual QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) = 0;
};

// The real boxes.
class DialogMessageService final : public MessageService
{
public:
    void showError(QWidget* parent, const QString& text) override;
    void showWarning(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggested,
                             const QString& filter) override;
    QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) override;
};
