#include "app/AppWindows.h"
#include "app/Projects.h"
#include "app/TFCompare.h"
#include "app/TFNew_Project.h"
#include "app/TFOpenConf.h"
#include "datamap/DataMapWindow.h"
#include "options/TFAbout.h"
#include "options/TFSoftOptions.h"
#include "params/TFParGen.h"
#include "s7access/TFS7_Protocol_Set_Access.h"
#include "update/TFBoot.h"

#include "GuiTestSupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

// Every control of every window has a name a screen reader can say (its
// accessible name, or what Qt derives from its caption or its buddy label),
// and no caption is cut off in any shipped language.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyControlHasAName();
    void noCaptionIsClippedInAnyLanguage_data();
    void noCaptionIsClippedInAnyLanguage();
};

namespace {

// A control the user reaches with the keyboard, not a part that Qt builds
// inside another control (the edit of a combo box, a view's scroll bars).
bool isOwnControl(const QWidget* widget, const QWidget* window)
{
    if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(const_cast<QWidget*>(window)))
        return false;
    if (widget->objectName().startsWith(QStringLiteral("qt_")) || qobject_cast<const QScrollBar*>(widget))
        return false;
    for (const QObject* up = widget->parent(); up && up != window; up = up->parent()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractItemView*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up))
            return false;
    }
    return true;
}

QStringList namelessControls(QWidget* window)
{
    QStringList nameless;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!isOwnControl(widget, window))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            nameless.append(QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                          QString::fromLatin1(widget->metaObject()->className())));
    }
    return nameless;
}

} // namespace

void TestAccessibility::everyControlHasAName()
{
    guitest::Program program;
    program.start();
    const QList<QWidget*> windows = program.showEveryWindow();
    QCOMPARE(windows.size(), 11);
    for (QWidget* window : std::as_const(windows)) {
        QVERIFY(window);
        const QStringList nameless = namelessControls(window);
        QVERIFY2(nameless.isEmpty(), qPrintable(window->objectName() + QStringLiteral(": ") + nameless.join(", ")));
    }
    for (QWidget* window : std::as_const(windows))
        window->hide();
}

void TestAccessibility::noCaptionIsClippedInAnyLanguage_data()
{
    QTest::addColumn<QString>("language"); // a file of the shipped folder; empty for English
    QTest::newRow("English") << QString();
    const QDir shipped(QStringLiteral(GC_SHIPPED_LANGUAGES_DIR));
    for (const QString& file : shipped.entryList({QStringLiteral("*.lng")}, QDir::Files))
        QTest::newRow(qPrintable(file)) << shipped.filePath(file);
}

void TestAccessibility::noCaptionIsClippedInAnyLanguage()
{
    QFETCH(QString, language);
    guitest::Program program;
    program.start();
    QCOMPARE(Create_New_Configuration(program.state, QStringLiteral("Line 1")), 0);
    if (!language.isEmpty())
        QVERIFY(program.state.Text_Table.Load_Lang_File(language));
    program.window->Change_Language();
    program.window->show();
    const AppWindows& w = program.window->windows();
    w.s7Access->Btn_TestPlcClick();
    TFCompare compare(program.state, {QStringLiteral("Line 1")}, QStringLiteral("Line 1"), QStringLiteral("Line 1"),
                      program.window.get());
    const QList<QWidget*> windows = {program.window.get(),
                                     w.about,
                                     w.newProject,
                                     w.openConf,
                                     w.duplicate,
                                     &compare,
                                     w.softOptions,
                                     w.boot,
                                     w.parGen,
                                     w.s7Access,
                                     w.s7Access->plcTestWindow()};
    QStringList clipped;
    QSet<QString> measuredButtons;
    for (QWidget* window : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (window == w.s7Access)
            w.s7Access->openReplace(); // the bar with every control of find and replace
        QCoreApplication::processEvents();
        const QList<QLabel*> labels = window->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() ||
                Qt::mightBeRichText(label->text()))
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (needed > label->contentsRect().width())
                clipped.append(QStringLiteral("%1/%2 \"%3\" needs %4, has %5")
                                   .arg(window->objectName(), label->objectName(), label->text())
                                   .arg(needed)
                                   .arg(label->contentsRect().width()));
        }
        const QList<QCheckBox*> boxes = window->findChildren<QCheckBox*>();
        for (const QCheckBox* box : boxes) {
            if (box->isVisible() && box->sizeHint().width() > box->width())
                clipped.append(QStringLiteral("%1/%2 \"%3\" needs %4, has %5")
                                   .arg(window->objectName(), box->objectName(), box->text())
                                   .arg(box->sizeHint().width())
                                   .arg(box->width()));
        }
        // A button squeezed by its bar cuts its caption off at the right.
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        for (const QPushButton* button : buttons) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            measuredButtons.insert(window->objectName() + QLatin1Char('/') + button->objectName());
            if (button->sizeHint().width() > button->width())
                clipped.append(QStringLiteral("%1/%2 \"%3\" needs %4, has %5")
                                   .arg(window->objectName(), button->objectName(), button->text())
                                   .arg(button->sizeHint().width())
                                   .arg(button->width()));
        }
        // Nothing pushed out of view sideways either.
        const QList<QScrollArea*> areas = window->findChildren<QScrollArea*>();
        for (const QScrollArea* area : areas) {
            if (area->isVisible() && area->horizontalScrollBar()->isVisible())
                clipped.append(window->objectName() + QStringLiteral(": a horizontal scroll bar"));
        }
        window->hide();
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));

    // The S7 editor's bar holds the most buttons side by side: every one of
    // them was shown with its caption in this language and measured above.
    for (const char* name :
         {"Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow", "Btn_ExportCsv", "Btn_ImportCsv", "Btn_ImportDb",
          "Btn_DataMap", "Btn_TestPlc", "Btn_OK", "Btn_Cancel", "Btn_Replace", "Btn_Replace_All"}) {
        const QString button = w.s7Access->objectName() + QLatin1Char('/') + QString::fromLatin1(name);
        QVERIFY2(measuredButtons.contains(button), qPrintable(button));
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
