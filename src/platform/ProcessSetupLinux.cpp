#include "platform/ProcessSetup.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void makeStandardStreamsBinary()
{
    // Linux streams carry bytes as they are.
}

void prepareHeadlessGui()
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

} // namespace platform
