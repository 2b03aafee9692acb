#pragma once

#include "app/MessageService.h"

#include <QList>
#include <QString>

// Records every message instead of showing a box; confirmations take their
// answers from a script (Yes when the script is empty).
class FakeMessageService final : public MessageService
{
public:
    enum class Kind
    {
        Error,
        Warning,
        Confirm,
    };
    struct Message
    {
        Kind kind;
        QString text;
    };

    QList<Message> messages;
    QList<bool> answers;

    void showError(QWidget*, const QString& text) override { messages.append({Kind::Error, text}); }
    void showWarning(QWidget*, const QString& text) override { messages.append({Kind::Warning, text}); }
    bool confirm(QWidget*, const QString& text) override
    {
        messages.append({Kind::Confirm, text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
};
