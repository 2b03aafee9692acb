#pragma once

#include <QString>
#include <QStringList>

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
    // Information box with an OK button: how a job ended when it went well.
    virtual void showInformation(QWidget* parent, const QString& text) = 0;
    // Confirmation box with Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // File dialogs: the path the user chose, or the empty text when the
    // dialog was cancelled. filter is a file dialog filter ("CSV (*.csv)");
    // suggested names the file the dialog proposes (its folder and name).
    virtual QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggested,
                                     const QString& filter) = 0;
    virtual QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) = 0;
    // Several files at once; none when the dialog was cancelled.
    virtual QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QString& folder,
                                          const QString& filter) = 0;
};

class TextTable;

// The real boxes. Their titles and buttons come from the text table, so they
// speak the language of the program (and of a language file a user made).
class DialogMessageService final : public MessageService
{
public:
    explicit DialogMessageService(const TextTable& texts) : m_texts(texts) {}

    void showError(QWidget* parent, const QString& text) override;
    void showWarning(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggested,
                             const QString& filter) override;
    QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) override;
    QStringList chooseFilesToOpen(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) override;

private:
    const TextTable& m_texts;
};

// Text table entries of the message boxes' titles and buttons.
inline constexpr int Text_Box_Confirm = 29;
inline constexpr int Text_Box_Error = 30;
inline constexpr int Text_Box_Warning = 31;
inline constexpr int Text_Box_Yes = 32;
inline constexpr int Text_Box_No = 33;
inline constexpr int Text_Box_OK = 34;
inline constexpr int Text_Box_Cancel = 35;
// The question before an editing window drops what the user changed.
inline constexpr int Text_Discard_Changes = 36;
inline constexpr int Text_Box_Information = 37;
// "Your configurations are now kept in %1. The folder %2 beside the
// configurator is no longer used..."
inline constexpr int Text_Old_Projects_Folder = 40;
