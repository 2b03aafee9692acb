#include "app/Configurator.h"

#include "app/AppWindows.h"
#include "app/TFQuendileFirmWare.h"

#include <QDir>
#include <QFileInfo>

Configurator::Configurator(const QString& progFolder) : Configurator(DataFolders::inOneFolder(progFolder)) {}

Configurator::Configurator(const DataFolders& folders)
    : m_versionCheck(folders.programFolder), m_oldProjectsFolder(folders.oldProjectsFolder)
{
    // The main window comes first: its creation builds the shared state and
    // fills the text table that every other window reads at its creation.
    m_mainWindow = std::make_unique<TFQuendileFirmWare>(m_state, m_messages, folders);
    // The others come, in their start-up order, as soon as the main window
    // is on screen.
    m_mainWindow->createWindowsAfterFirstPaint(
        [this] { return Create_Other_Windows(m_state, m_messages, m_mainWindow.get()); });
    m_mainWindow->setVersionCheck(&m_versionCheck);
}

Configurator::~Configurator() = default;

void Configurator::showStartNotes()
{
    if (m_oldProjectsFolder.isEmpty())
        return;
    const QString text =
        m_state.Text_Table.text(Text_Old_Projects_Folder)
            .arg(QDir::toNativeSeparators(m_state.Projects_Folder), QDir::toNativeSeparators(m_oldProjectsFolder),
                 QDir::toNativeSeparators(QFileInfo(m_oldProjectsFolder).path()));
    m_oldProjectsFolder.clear();
    m_messages.showInformation(m_mainWindow.get(), text);
}
