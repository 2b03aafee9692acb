#include "s7access/TFS7_Protocol_Set_Access.h"

#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "s7access/S7CellDelegate.h"
#include "s7access/S7GridModel.h"
#include "s7access/S7GridView.h"
#include "s7access/S7ValueSets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int Text_Title = 1200;
constexpr int Text_Desc = 1201;
constexpr int Text_Delete_Question = 1460;
constexpr int Read_Tab = 0;
constexpr int Write_Tab = 1;

// What a column of free text usually holds, to size it at first show.
QString typicalText(S7Field field)
{
    switch (field) {
    case S7Field::PLC_Address:
        return QStringLiteral("255.255.255.255");
    case S7Field::PLC_Port:
    case S7Field::DB_Number:
    case S7Field::PLC_Add:
        return QStringLiteral("65535");
    case S7Field::Rack:
        return QStringLiteral("3");
    case S7Field::Slot:
        return QStringLiteral("31");
    case S7Field::String_Len:
        return QStringLiteral("250");
    case S7Field::PollTime:
        return QStringLiteral("100000000");
    case S7Field::Mnemonic:
        return QStringLiteral("Boiler 2 outlet temperature");
    default:
        return {};
    }
}

} // namespace

TFS7_Protocol_Set_Access::TFS7_Protocol_Set_Access(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FS7_Protocol_Set_Access"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this, Qt::WindowMaximizeButtonHint);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildGrid(S7ListKind::Read);
    buildGrid(S7ListKind::Write);

    Btn_DelRow = uikit::makeButton(this, QStringLiteral("Btn_DelRow"), programIcon(IconKind::DeleteRow));
    Btn_InsRow = uikit::makeButton(this, QStringLiteral("Btn_InsRow"), programIcon(IconKind::InsertRow));
    Btn_CopyRow = uikit::makeButton(this, QStringLiteral("Btn_CopyRow"), programIcon(IconKind::CopyRow));
    Btn_PasteRow = uikit::makeButton(this, QStringLiteral("Btn_PasteRow"), programIcon(IconKind::PasteRow));
    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    QWidget* P_Button =
        uikit::makeButtonBar(this, {Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow}, {Btn_OK, Btn_Cancel});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    body->addWidget(PageControl1, 1);
    body->addWidget(P_Button);

    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(1200, 680);
    setMinimumSize(640, 360);

    connect(Btn_DelRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_PasteRowClick);
    connect(Btn_OK, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
}

TFS7_Protocol_Set_Access::~TFS7_Protocol_Set_Access()
{
    // The grids and their models read the lists and the hint lists, which are
    // members and so go before the dialog removes its children.
    delete PageControl1;
    delete m_readModel;
    delete m_writeModel;
}

void TFS7_Protocol_Set_Access::buildGrid(S7ListKind kind)
{
    const bool read = kind == S7ListKind::Read;
    auto* tab = new QWidget(PageControl1);
    tab->setObjectName(read ? QStringLiteral("TS_S7_Read") : QStringLiteral("TS_S7_Write"));
    auto* view = new S7GridView(tab);
    view->setObjectName(read ? QStringLiteral("ACG_S7_Read") : QStringLiteral("ACG_S7_Write"));
    auto* model = new S7GridModel(m_rules.list(kind), read ? Hint_S7_Set_Access_Read : Hint_S7_Set_Access_Write, this);
    view->setModel(model);
    auto* delegate = new S7CellDelegate(view);
    delegate->setEnterHandler([this, kind] {
        int key = Key_Enter;
        return KeyPress(kind, key);
    });
    view->setItemDelegate(delegate);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    PageControl1->addTab(tab, QString());

    if (read) {
        TS_S7_Read = tab;
        ACG_S7_Read = view;
        m_readModel = model;
    } else {
        TS_S7_Write = tab;
        ACG_S7_Write = view;
        m_writeModel = model;
    }

    // Keep the list's current cell where the view's focus is: the row
    // buttons and the Enter key work from it.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, kind](const QModelIndex& current) {
                if (current.isValid())
                    m_rules.list(kind).setCurrentCell(S7GridModel::tableRow(current), current.column());
            });
    connect(view, &QAbstractItemView::clicked, this,
            [this, kind](const QModelIndex& index) { ClickCell(kind, S7GridModel::tableRow(index), index.column()); });
    connect(view, &S7GridView::rowNumberClicked, this, [this, kind](int row) { ClickCell(kind, row + 1, 0); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this, kind](const QModelIndex& index) {
        DblClickCell(kind, S7GridModel::tableRow(index), index.column());
    });
    connect(view, &S7GridView::headerDoubleClicked, this, [this, kind](int column) { DblClickCell(kind, 0, column); });
    view->installEventFilter(this);
}

S7GridModel* TFS7_Protocol_Set_Access::gridModel(S7ListKind kind) const
{
    return kind == S7ListKind::Read ? m_readModel : m_writeModel;
}

S7GridView* TFS7_Protocol_Set_Access::grid(S7ListKind kind) const
{
    return kind == S7ListKind::Read ? ACG_S7_Read : ACG_S7_Write;
}

S7ListKind TFS7_Protocol_Set_Access::activeList() const
{
    return PageControl1->currentIndex() == Write_Tab ? S7ListKind::Write : S7ListKind::Read;
}

void TFS7_Protocol_Set_Access::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(Text_Title));
    L_SW_Desc->setText(texts.text(Text_Desc));
    const std::pair<QPushButton*, int> buttons[] = {{Btn_OK, 1202},     {Btn_Cancel, 1203},  {Btn_DelRow, 1204},
                                                    {Btn_InsRow, 1205}, {Btn_CopyRow, 1206}, {Btn_PasteRow, 1207}};
    for (const auto& [button, caption] : buttons) {
        uikit::setCaption(button, texts.text(caption));
        uikit::setHint(button, texts.text(caption + 6));
    }
    PageControl1->setTabText(Read_Tab, texts.text(1214));
    PageControl1->setTabText(Write_Tab, texts.text(1215));
    ACG_S7_Read->setAccessibleName(texts.text(1214));
    ACG_S7_Write->setAccessibleName(texts.text(1215));

    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        S7RuleList& list = m_rules.list(kind);
        QStringList& hints = kind == S7ListKind::Read ? Hint_S7_Set_Access_Read : Hint_S7_Set_Access_Write;
        list.setHeaderText(
            0, texts.text(kind == S7ListKind::Read ? Text_Row_Number_Header_Read : Text_Row_Number_Header_Write));
        hints.clear();
        for (int column = 1; column < list.columnCount(); ++column) {
            const S7Field field = list.fieldAt(column);
            list.setHeaderText(column, texts.text(s7HeaderTextIndex(kind, field)));
            hints.append(texts.text(s7HintTextIndex(kind, field)));
        }
        gridModel(kind)->headerTextsChanged();
        // Longer captions in another language must not be cut off. Before the
        // first opening the widths are not set yet: that opening fits them.
        if (m_columnsFitted)
            fitColumnWidths(kind, true);
    }
}

void TFS7_Protocol_Set_Access::fitColumnWidths(S7ListKind kind, bool onlyWiden)
{
    S7GridView* view = grid(kind);
    const S7RuleList& list = m_rules.list(kind);
    const QFontMetrics metrics = view->fontMetrics();
    QStyle* style = view->style();
    // The item view's own text margin on each side, and room for the arrow of
    // the drop-down that opens over a list cell.
    const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 6;
    const int arrow = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 4;

    for (int column = 1; column < list.columnCount(); ++column) {
        int width = view->horizontalHeader()->sectionSizeHint(column);
        const ColumnEditor& editor = list.columnEditor(column);
        switch (editor.kind) {
        case EditorKind::CheckBox:
            width = std::max(width, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + padding);
            break;
        case EditorKind::List: {
            int widest = 0;
            for (const QString& entry : editor.entries)
                widest = std::max(widest, metrics.horizontalAdvance(entry));
            width = std::max(width, widest + padding + arrow);
            break;
        }
        case EditorKind::Text:
            width = std::max(width, metrics.horizontalAdvance(typicalText(list.fieldAt(column))) + padding);
            break;
        case EditorKind::Fixed:
            break;
        }
        if (!onlyWiden || width > view->columnWidth(column))
            view->setColumnWidth(column, width);
    }
}

void TFS7_Protocol_Set_Access::showEvent(QShowEvent* event)
{
    // A window shown again by the system (restored after being minimised)
    // keeps its edits; only an opening reloads.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFS7_Protocol_Set_Access::FormShow()
{
    // Measuring every entry a column offers takes a while; the program's
    // start does not wait for it, the first opening does it once.
    if (!m_columnsFitted) {
        m_columnsFitted = true;
        fitColumnWidths(S7ListKind::Read, false);
        fitColumnWidths(S7ListKind::Write, false);
    }
    // An editor left open at the last closing belongs to discarded edits.
    ACG_S7_Read->finishEditing(false);
    ACG_S7_Write->finishEditing(false);

    m_rules.resetFresh();
    PageControl1->setCurrentIndex(Read_Tab);
    NByte_IN = S7ValueSets::NByte_IN;
    NByte_OUT = S7ValueSets::NByte_OUT;
    S7RuleList& read = m_rules.readList();
    S7RuleList& write = m_rules.writeList();
    read.setColumnEntries(read.columnOf(S7Field::Position), S7ValueSets::positionList(NByte_IN));
    write.setColumnEntries(write.columnOf(S7Field::Position), S7ValueSets::positionList(NByte_OUT));

    const S7LoadResult loaded = m_rules.Load(m_state.File_S7_Protocol);
    Do_Copy_In_Read = false;
    Do_Copy_In_Write = false;

    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& list = m_rules.list(kind);
        gridModel(kind)->rowsChanged({1, list.rowCount() - 1});
        S7GridView* view = grid(kind);
        view->clearSelection();
        makeCurrent(kind, 1, 1);
    }
    ACG_S7_Read->setFocus();

    if (!loaded.ok())
        reportLoadFault(loaded.error);
}

void TFS7_Protocol_Set_Access::reportLoadFault(const QString& error)
{
    // Shown once the window is up, so the box stands over the lists that
    // were loaded before the fault.
    QTimer::singleShot(0, this, [this, error] { m_messages.showError(this, error); });
}

void TFS7_Protocol_Set_Access::ClickCell(S7ListKind kind, int ARow, int ACol)
{
    if (ACol == 0 && m_rules.list(kind).isDataRow(ARow))
        grid(kind)->selectRow(ARow - 1);
}

void TFS7_Protocol_Set_Access::DblClickCell(S7ListKind kind, int ARow, int ACol)
{
    if (ACol < 1 || !Auto_Size_Column(m_rules.list(kind), ARow, ACol, m_state.Double_Click_Auto_Size))
        return;
    S7GridView* view = grid(kind);
    view->setColumnWidth(ACol, view->contentWidth(ACol));
}

bool TFS7_Protocol_Set_Access::KeyPress(S7ListKind kind, int& Key)
{
    S7RuleList& list = m_rules.list(kind);
    if (!Jump_Next_Field(list, Key, m_state.enable_jump_field_tables))
        return false;
    makeCurrent(kind, list.currentRow(), list.currentColumn());
    // Moving to another cell has ended an edit in progress; where the focus
    // could not move, the edit still ends with what was typed.
    grid(kind)->finishEditing(true);
    return true;
}

bool TFS7_Protocol_Set_Access::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the grid itself; Enter in an open editor comes through the
    // delegate.
    if (event->type() == QEvent::KeyPress && (watched == ACG_S7_Read || watched == ACG_S7_Write)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The Enter of the number pad counts as Enter.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            int code = Key_Enter;
            if (KeyPress(watched == ACG_S7_Read ? S7ListKind::Read : S7ListKind::Write, code)) {
                key->accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFS7_Protocol_Set_Access::finishEditing()
{
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        if (!grid(kind)->editAcceptable()) {
            PageControl1->setCurrentIndex(kind == S7ListKind::Read ? Read_Tab : Write_Tab);
            return grid(kind)->finishEditing(true);
        }
    }
    return ACG_S7_Read->finishEditing(true) && ACG_S7_Write->finishEditing(true);
}

int TFS7_Protocol_Set_Access::currentRow(S7ListKind kind)
{
    const QModelIndex current = grid(kind)->currentIndex();
    return current.isValid() ? S7GridModel::tableRow(current) : m_rules.list(kind).currentRow();
}

void TFS7_Protocol_Set_Access::makeCurrent(S7ListKind kind, int row, int column)
{
    S7GridView* view = grid(kind);
    const QModelIndex index = gridModel(kind)->indexOfCell(row, column);
    view->setCurrentIndex(index);
    view->scrollTo(index);
    m_rules.list(kind).setCurrentCell(row, column);
}

void TFS7_Protocol_Set_Access::Btn_DelRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    S7RuleList& list = m_rules.list(kind);
    const int row = currentRow(kind);
    if (!list.isDataRow(row))
        return;
    if (!m_messages.confirm(this, m_state.Text_Table.text(Text_Delete_Question) + QString::number(row)))
        return;
    gridModel(kind)->rowsChanged(Delete_Row(list, row));
}

void TFS7_Protocol_Set_Access::Btn_InsRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    gridModel(kind)->rowsChanged(Insert_Row(m_rules.list(kind), currentRow(kind), true));
}

void TFS7_Protocol_Set_Access::Btn_CopyRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    if (!Copy_Row(m_rules.list(kind), currentRow(kind), m_state.Row_Copy_Buffer))
        return;
    Do_Copy_In_Read = kind == S7ListKind::Read;
    Do_Copy_In_Write = kind == S7ListKind::Write;
}

void TFS7_Protocol_Set_Access::Btn_PasteRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const int row = currentRow(kind);
    const bool copied = kind == S7ListKind::Read ? Do_Copy_In_Read : Do_Copy_In_Write;
    const TextTable& texts = m_state.Text_Table;
    const PasteOutcome outcome = Paste_Row(m_rules.list(kind), row, copied, m_state.Row_Copy_Buffer, [&] {
        return m_messages.confirm(this, texts.text(Text_Paste_Overwrite_Question));
    });
    if (const int refusal = pasteMessageIndex(outcome)) {
        m_messages.showError(this, texts.text(refusal));
        return;
    }
    if (outcome == PasteOutcome::Pasted)
        gridModel(kind)->rowsChanged({row, row});
}

bool TFS7_Protocol_Set_Access::confirmRowsBelowListEnd()
{
    const TextTable& texts = m_state.Text_Table;
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& list = m_rules.list(kind);
        const int row = list.firstDataRowBelowExtent();
        if (row == 0)
            continue;
        const QString question =
            texts.text(kind == S7ListKind::Read ? Text_Rows_Below_End_Read : Text_Rows_Below_End_Write) +
            QString::number(row) + texts.text(Text_Rows_Below_End_Question);
        if (m_messages.confirm(this, question))
            continue;
        PageControl1->setCurrentIndex(kind == S7ListKind::Read ? Read_Tab : Write_Tab);
        makeCurrent(kind, row, list.columnOf(S7Field::PLC_Address));
        grid(kind)->setFocus();
        return false;
    }
    return true;
}

void TFS7_Protocol_Set_Access::Btn_OKClick()
{
    if (!finishEditing())
        return;
    const S7CheckResult check = m_rules.Controllo_dati(m_state.Text_Table);
    if (!check.ok) {
        m_messages.showError(this, check.message);
        return;
    }
    if (!confirmRowsBelowListEnd())
        return;
    const WriteResult saved = m_rules.Save(m_state.File_S7_Protocol);
    if (!saved) {
        m_messages.showError(this, saved.error);
        return;
    }
    accept();
}
