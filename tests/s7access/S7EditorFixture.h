#pragma once

// The S7 access editor on a configuration folder of its own, and the key and
// mouse helpers the editor tests drive it with.

#include "app/SharedState.h"
#include "s7access/S7GridModel.h"
#include "s7access/S7GridView.h"
#include "s7access/TFS7_Protocol_Set_Access.h"

#include "FakeMessageService.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace s7editortest {

using namespace testsupport;

inline constexpr S7ListKind Read = S7ListKind::Read;
inline constexpr S7ListKind Write = S7ListKind::Write;

using Changes = QMap<QString, QString>;

inline const QByteArray Empty_File = "<S7_Protocol><S7_Protocol_Read/><S7_Protocol_Write/></S7_Protocol>"
                                     "<!--SW_VERSION = 1.004-->";

// A row element of S7_Protocol.xml holding a rule that passes every check,
// with some of its fields changed.
inline QByteArray ruleRow(S7ListKind kind, const Changes& changes = {})
{
    const Changes valid = {
        {"Enable", "Y"},
        {"PLC_Address", "192.168.1.10"},
        {"PLC_Port", "102"},
        {"PLC_Type", "S71200"},
        {"Rack", "0"},
        {"Slot", "1"},
        {"Data_Type", "Word"},
        {"String_Len", ""},
        {"Data_Identifier", "DB"},
        {"DB_Number", "5"},
        {"PLC_Area", "Inputs (I)"},
        {"PLC_Add", "20"},
        {"PLC_Bit", "0"},
        {"PollTime", "1000"},
        {"OnChange", "N"},
        {"OnCMD", "N"},
        {"Position", "10"},
        {"Bit", "0"},
        {"Swap", "N"},
        {"SwapWord", "N"},
        {"Mnemonic", "rule"},
    };
    QByteArray row = "<row";
    for (S7Field field : s7ListFields(kind)) {
        const QString name = s7FieldName(field).toString();
        row += " " + name.toUtf8() + "=\"" + changes.value(name, valid.value(name)).toUtf8() + "\"";
    }
    return row + "/>";
}

inline S7Field fieldNamed(const QString& name)
{
    for (int i = 0; i < S7_Field_Count; ++i) {
        if (s7FieldName(S7Field(i)) == name)
            return S7Field(i);
    }
    qFatal("unknown field %s", qPrintable(name));
}

// A row whose every field is empty: the end of a list.
inline QByteArray emptyRow(S7ListKind kind)
{
    Changes empty;
    for (S7Field field : s7ListFields(kind))
        empty.insert(s7FieldName(field).toString(), QString());
    return ruleRow(kind, empty);
}

inline QByteArray protocolFile(const QList<QByteArray>& readRows, const QList<QByteArray>& writeRows)
{
    return "<S7_Protocol><S7_Protocol_Read>" + readRows.join() + "</S7_Protocol_Read><S7_Protocol_Write>" +
           writeRows.join() + "</S7_Protocol_Write></S7_Protocol><!--SW_VERSION = 1.004-->";
}

// The editor on a configuration folder of its own, with its messages faked.
struct Editor
{
    QTemporaryDir dir;
    Shared_State state;
    FakeMessageService messages;
    std::unique_ptr<TFS7_Protocol_Set_Access> window;

    Editor()
    {
        state.Text_Table.Fill_Default_Texts();
        state.File_S7_Protocol = dir.filePath(QStringLiteral("S7_Protocol.xml"));
        window = std::make_unique<TFS7_Protocol_Set_Access>(state, messages);
    }

    void writeFile(const QByteArray& bytes) { writeBytes(state.File_S7_Protocol, bytes); }
    QByteArray savedFile() const { return readBytes(state.File_S7_Protocol); }

    bool open()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    S7GridView* view(S7ListKind kind) const { return window->grid(kind); }
    S7GridModel* model(S7ListKind kind) const { return window->gridModel(kind); }
    S7RuleList& list(S7ListKind kind) const { return window->rules().list(kind); }
    QTabWidget* tabs() const { return window->findChild<QTabWidget*>(QStringLiteral("PageControl1")); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    const QString& text(S7ListKind kind, int row, S7Field field) const { return list(kind).field(row, field); }
    QModelIndex index(S7ListKind kind, int row, S7Field field) const
    {
        return model(kind)->indexOfCell(row, list(kind).columnOf(field));
    }
    QPoint cellCentre(S7ListKind kind, int row, S7Field field) const
    {
        view(kind)->scrollTo(index(kind, row, field));
        return view(kind)->visualRect(index(kind, row, field)).center();
    }
    void clickCell(S7ListKind kind, int row, S7Field field) const
    {
        QTest::mouseClick(view(kind)->viewport(), Qt::LeftButton, {}, cellCentre(kind, row, field));
    }
    void showTab(S7ListKind kind) const
    {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kind == Read ? 0 : 1).center());
    }
    int currentRow(S7ListKind kind) const { return S7GridModel::tableRow(view(kind)->currentIndex()); }
    int currentColumn(S7ListKind kind) const { return view(kind)->currentIndex().column(); }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const FakeMessageService::Message& message : messages.messages)
            texts.append(message.text);
        return texts;
    }
};

// A double click as the system delivers it: press, release, double click,
// release.
inline void doubleClick(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    QTest::mousePress(widget, button, modifiers, at);
    QTest::mouseRelease(widget, button, modifiers, at);
    QTest::mouseDClick(widget, button, modifiers, at);
    QTest::mouseRelease(widget, button, modifiers, at);
}

inline QWidget* focused()
{
    return QApplication::focusWidget();
}

// Where the system delivers a key: to an open list when there is one,
// otherwise to the focus.
inline QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return focused();
}

// Types text key by key as a keyboard does: the first key reaches the grid
// and opens the cell's editor, the others reach the editor (or its open
// list). The events of each key are handled before the next, and pauseMs
// more pass between the keys.
inline void typeKeys(const QString& text, int pauseMs = 0)
{
    for (const QChar c : text) {
        QTest::keyClick(keyTarget(), c.toLatin1());
        QTest::qWait(pauseMs > 0 ? pauseMs : 1);
    }
}

} // namespace s7editortest
