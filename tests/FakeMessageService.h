#pragma once

#include "app/MessageService.h"

#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

// Records every message instead of showing a box; confirmations take their
// answers from a script (Yes when the script is empty).
class FakeMessageService final : public MessageService
{
public:
    enum class Kind
    {
        Error,
        Warning,
        Information,
        Confirm,
    };
    struct Message
    {
        Kind kind;
        QString text;
    };

    QList<Message> messages;
    QList<bool> answers;
    // The paths the file dialogs give, in turn; a cancelled dialog when empty.
    QStringList chosenFiles;
    // What each file dialog was opened with: its title and proposed path.
    QStringList fileDialogs;

    void showError(QWidget*, const QString& text) override { messages.append({Kind::Error, text}); }
    void showWarning(QWidget*, const QString& text) override { messages.append({Kind::Warning, text}); }
    void showInformation(QWidget*, const QString& text) override { messages.append({Kind::Information, text}); }
    bool confirm(QWidget*, const QString& text) override
    {
        messages.append({Kind::Confirm, text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    QString chooseFileToSave(QWidget*, const QString& title, const QString& suggested, const QString&) override
    {
        fileDialogs.append(title + QLatin1Char('|') + suggested);
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    }
    QString chooseFileToOpen(QWidget*, const QString& title, const QString& folder, const QString&) override
    {
        fileDialogs.append(title + QLatin1Char('|') + folder);
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    }
    // Takes every path of chosenFiles at once.
    QStringList chooseFilesToOpen(QWidget*, const QString& title, const QString& folder, const QString&) override
    {
        fileDialogs.append(title + QLatin1Char('|') + folder);
        return std::exchange(chosenFiles, {});
    }
};
