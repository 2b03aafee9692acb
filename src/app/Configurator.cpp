#include "app/Configurator.h"

#include "app/AppWindows.h"
#include "app/TFQuendileFirmWare.h"

Configurator::Configurator(const QString& progFolder) : m_versionCheck(progFolder)
{
    // The main window comes first: its creation builds the shared state and
    // fills the text table that every other window reads at its creation.
    m_mainWindow = std::make_unique<TFQuendileFirmWare>(m_state, m_messages, progFolder);
    // The others come, in their start-up order, as soon as the main window
    // is on screen.
    m_mainWindow->createWindowsAfterFirstPaint(
        [this] { return Create_Other_Windows(m_state, m_messages, m_mainWindow.get()); });
    m_mainWindow->setVersionCheck(&m_versionCheck);
}

Configurator::~Configurator() = default;
