#pragma once

#include "common/ConfigurationLock.h"

#include <QString>

#include <optional>

class MessageService;
class QWidget;
class TextTable;

// The lock a window takes before it writes into a configuration (its OK, the
// Update Device compile): written is the file or folder it replaces, and the
// configuration is the folder that holds it. While another compile or save
// holds the lock, the window waits, painted and with its input blocked; past
// the wait, or when the lock cannot be had at all, it says why through
// messages and gets nothing, and must then write nothing.
std::optional<ConfigurationLock> lockForWriting(QWidget* window, MessageService& messages, const TextTable& texts,
                                                const QString& written);
