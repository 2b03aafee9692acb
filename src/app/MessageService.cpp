#include "app/MessageService.h"

#include "lang/TextTable.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// A box with the program's own texts on its title and buttons.
QMessageBox::StandardButton askBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   std::initializer_list<std::pair<QMessageBox::StandardButton, QString>> buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    for (const auto& [button, caption] : buttons) {
        box.addButton(button);
        box.button(button)->setText(caption);
    }
    box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

void DialogMessageService::showError(QWidget* parent, const QString& text)
{
    askBox(parent, QMessageBox::Critical, m_texts.text(Text_Box_Error), text,
           {{QMessageBox::Ok, m_texts.text(Text_Box_OK)}}, QMessageBox::Ok);
}

void DialogMessageService::showWarning(QWidget* parent, const QString& text)
{
    askBox(parent, QMessageBox::Warning, m_texts.text(Text_Box_Warning), text,
           {{QMessageBox::Ok, m_texts.text(Text_Box_OK)}}, QMessageBox::Ok);
}

void DialogMessageService::showInformation(QWidget* parent, const QString& text)
{
    askBox(parent, QMessageBox::Information, m_texts.text(Text_Box_Information), text,
           {{QMessageBox::Ok, m_texts.text(Text_Box_OK)}}, QMessageBox::Ok);
}

bool DialogMessageService::confirm(QWidget* parent, const QString& text)
{
    return askBox(parent, QMessageBox::Question, m_texts.text(Text_Box_Confirm), text,
                  {{QMessageBox::Yes, m_texts.text(Text_Box_Yes)}, {QMessageBox::No, m_texts.text(Text_Box_No)}},
                  QMessageBox::No) == QMessageBox::Yes;
}

QString DialogMessageService::chooseFileToSave(QWidget* parent, const QString& title, const QString& suggested,
                                               const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString DialogMessageService::chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder,
                                               const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QStringList DialogMessageService::chooseFilesToOpen(QWidget* parent, const QString& title, const QString& folder,
                                                    const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}
