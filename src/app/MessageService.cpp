#include "app/MessageService.h"

#include <QFileDialog>
#include <QMessageBox>

void DialogMessageService::showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void DialogMessageService::showWarning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

bool DialogMessageService::confirm(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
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
