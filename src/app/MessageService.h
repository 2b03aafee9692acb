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
};

// The real boxes.
class DialogMessageService final : public MessageService
{
public:
    void showError(QWidget* parent, const QString& text) override;
    void showWarning(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
};
