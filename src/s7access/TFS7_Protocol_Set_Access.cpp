#include "s7access/TFS7_Protocol_Set_Access.h"

#include "app/Icons.h"
#include "app/LockForWriting.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "common/TableRanges.h"
#include "datamap/DataMapWindow.h"
#include "lang/TextTable.h"
#include "plc/PlcReads.h"
#include "plc/PlcTexts.h"
#include "plc/RulesFromBlock.h"
#include "plc/TFImportBlock.h"
#include "plc/TFPlcTest.h"
#include "s7access/S7CellDelegate.h"
#include "s7access/S7Csv.h"
#include "s7access/S7EditTools.h"
#include "s7access/S7FindBar.h"
#include "s7access/S7GridModel.h"
#include "s7access/S7GridView.h"
#include "s7access/S7ValueSets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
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
        // About 40 characters: a mnemonic names a plant, a machine and a value.
        return QStringLiteral("Line 2 press 4 boiler outlet temperature");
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
    Btn_ExportCsv = uikit::makeButton(this, QStringLiteral("Btn_ExportCsv"), programIcon(IconKind::ExportList));
    Btn_ImportCsv = uikit::makeButton(this, QStringLiteral("Btn_ImportCsv"), programIcon(IconKind::ImportList));
    Btn_ImportDb = uikit::makeButton(this, QStringLiteral("Btn_ImportDb"), programIcon(IconKind::ImportList));
    Btn_DataMap = uikit::makeButton(this, QStringLiteral("Btn_DataMap"), programIcon(IconKind::DataMap));
    Btn_TestPlc = uikit::makeButton(this, QStringLiteral("Btn_TestPlc"), programIcon(IconKind::CheckUpdate));
    QWidget* P_Button = uikit::makeButtonBar(this,
                                             {Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow, Btn_ExportCsv,
                                              Btn_ImportCsv, Btn_ImportDb, Btn_DataMap, Btn_TestPlc},
                                             {Btn_OK, Btn_Cancel});
    L_Findings = new QLabel(this);
    L_Findings->setObjectName(QStringLiteral("L_Findings"));
    L_Findings->setTextFormat(Qt::RichText);
    L_Findings->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(L_Findings, &QLabel::linkActivated, this, &TFS7_Protocol_Set_Access::showFirstFinding);
    // What the last tool did (how many rows an import brought in), until
    // the next opening.
    L_Note = new QLabel(this);
    L_Note->setObjectName(QStringLiteral("L_Note"));
    L_Note->setTextFormat(Qt::PlainText);
    L_Note->hide();
    // Edits come in bursts (a paste is many cells): the map is computed once
    // they settle.
    m_mapTimer = new QTimer(this);
    m_mapTimer->setSingleShot(true);
    m_mapTimer->setInterval(40);
    connect(m_mapTimer, &QTimer::timeout, this, &TFS7_Protocol_Set_Access::refreshDataMap);
    for (S7GridModel* model : {m_readModel, m_writeModel})
        connect(model, &QAbstractItemModel::dataChanged, m_mapTimer, qOverload<>(&QTimer::start));

    P_Find = new S7FindBar(this);
    buildEditActions();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(8);
    body->addWidget(P_Find);
    body->addWidget(PageControl1, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(L_Findings);
    status->addStretch(1);
    status->addWidget(L_Note);
    body->addLayout(status);
    body->addWidget(P_Button);

    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(1200, 680);
    setMinimumSize(640, 360);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);

    connect(Btn_DelRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_InsRowClick);
    connect(Btn_CopyRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_CopyRowClick);
    connect(Btn_PasteRow, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_PasteRowClick);
    connect(Btn_ExportCsv, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::exportCsv);
    connect(Btn_ImportCsv, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::importCsv);
    connect(Btn_ImportDb, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::importFromBlock);
    connect(Btn_DataMap, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_DataMapClick);
    connect(Btn_TestPlc, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_TestPlcClick);
    connect(Btn_OK, &QPushButton::clicked, this, &TFS7_Protocol_Set_Access::Btn_OKClick);
    // Typing looks from the current cell on, so the current match stays
    // while it still matches.
    connect(P_Find, &S7FindBar::textEdited, this, [this] { findFrom(true, true); });
    connect(P_Find, &S7FindBar::nextRequested, this, &TFS7_Protocol_Set_Access::findNext);
    connect(P_Find, &S7FindBar::previousRequested, this, &TFS7_Protocol_Set_Access::findPrevious);
    connect(P_Find, &S7FindBar::closed, this, [this] { grid(activeList())->setFocus(); });
    connect(P_Find, &S7FindBar::optionsChanged, this, [this] { findFrom(true, true); });
    connect(P_Find, &S7FindBar::replaceRequested, this, &TFS7_Protocol_Set_Access::replaceCurrent);
    connect(P_Find, &S7FindBar::replaceAllRequested, this, &TFS7_Protocol_Set_Access::replaceAll);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (P_Find->isVisible())
            updateFindCount();
    });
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

namespace {

// The fields that say where in the PLC a rule reads or writes.
bool isPlcSideField(S7Field field)
{
    switch (field) {
    case S7Field::Data_Type:
    case S7Field::String_Len:
    case S7Field::Data_Identifier:
    case S7Field::DB_Number:
    case S7Field::PLC_Area:
    case S7Field::PLC_Add:
    case S7Field::PLC_Bit:
        return true;
    default:
        return false;
    }
}

} // namespace

void TFS7_Protocol_Set_Access::buildGrid(S7ListKind kind)
{
    const bool read = kind == S7ListKind::Read;
    auto* tab = new QWidget(PageControl1);
    tab->setObjectName(read ? QStringLiteral("TS_S7_Read") : QStringLiteral("TS_S7_Write"));
    auto* view = new S7GridView(tab);
    view->setObjectName(read ? QStringLiteral("ACG_S7_Read") : QStringLiteral("ACG_S7_Write"));
    auto* model = new S7GridModel(m_rules.list(kind), read ? Hint_S7_Set_Access_Read : Hint_S7_Set_Access_Write, this);
    // The cells of a rule's PLC side show where it reads in the PLC, in the
    // S7 notation of the PLC's own tools.
    model->setCellTips([this, kind](int row, int column) {
        const S7RuleList& rules = m_rules.list(kind);
        if (!isPlcSideField(rules.fieldAt(column)) ||
            QStringView(rules.field(row, S7Field::PLC_Address)).trimmed().isEmpty())
            return QString();
        const auto variable = plc::plcVariableOf(rules, row);
        if (const auto* found = std::get_if<plc::PlcVariable>(&variable))
            return m_state.Text_Table.text(plc::Text_Plc_Address_Tip).arg(plc::s7AddressText(*found));
        return QString();
    });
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
                // The find bar's count says which match the current cell is.
                if (P_Find && P_Find->isVisible() && kind == activeList())
                    updateFindCount();
                if (m_mapWindow && m_mapWindow->isVisible() && kind == activeList())
                    markCurrentRecord();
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
    PageControl1->setAccessibleName(texts.text(Text_Desc));
    const std::pair<QPushButton*, int> buttons[] = {{Btn_OK, 1202},     {Btn_Cancel, 1203},  {Btn_DelRow, 1204},
                                                    {Btn_InsRow, 1205}, {Btn_CopyRow, 1206}, {Btn_PasteRow, 1207}};
    for (const auto& [button, caption] : buttons) {
        uikit::setCaption(button, texts.text(caption));
        uikit::setHint(button, texts.text(caption + 6));
    }
    uikit::setCaption(Btn_ExportCsv, texts.text(Text_Export_Csv));
    uikit::setHint(Btn_ExportCsv, texts.text(Text_Export_Csv_Hint));
    uikit::setCaption(Btn_ImportCsv, texts.text(Text_Import_Csv));
    uikit::setHint(Btn_ImportCsv, texts.text(Text_Import_Csv_Hint));
    uikit::setCaption(Btn_ImportDb, texts.text(Text_Import_Block));
    uikit::setHint(Btn_ImportDb, texts.text(Text_Import_Block_Hint));
    uikit::setCaption(Btn_DataMap, texts.text(Text_Data_Map));
    uikit::setHint(Btn_DataMap, texts.text(Text_Data_Map_Hint));
    uikit::setCaption(Btn_TestPlc, texts.text(plc::Text_Plc_Test_Button));
    uikit::setHint(Btn_TestPlc, texts.text(plc::Text_Plc_Test_Hint));
    if (m_mapWindow)
        m_mapWindow->Set_Lang();
    if (m_plcTestWindow)
        m_plcTestWindow->Set_Lang();
    const std::pair<QAction*, int> actions[] = {{m_undo, Text_Undo},
                                                {m_redo, Text_Redo},
                                                {m_cut, Text_Cut},
                                                {m_copy, Text_Copy},
                                                {m_paste, Text_Paste},
                                                {m_empty, Text_Empty_Cells},
                                                {m_fillDown, Text_Fill_Down},
                                                {m_fillSeries, Text_Fill_Series},
                                                {m_find, Text_Find},
                                                {m_replace, Text_Replace_Command},
                                                {m_findNext, Text_Find_Next},
                                                {m_findPrevious, Text_Find_Previous},
                                                {m_deleteRow, 1204},
                                                {m_insertRow, 1205},
                                                {m_copyRow, 1206},
                                                {m_pasteRow, 1207}};
    for (const auto& [action, caption] : actions)
        action->setText(texts.text(caption));
    m_fillSeries->setToolTip(texts.text(Text_Fill_Series_Hint));
    // The row buttons tell their keys in their hints.
    uikit::setHint(Btn_DelRow, hintWithShortcut(1210, m_deleteRow));
    uikit::setHint(Btn_InsRow, hintWithShortcut(1211, m_insertRow));
    uikit::setHint(Btn_CopyRow, hintWithShortcut(1212, m_copyRow));
    uikit::setHint(Btn_PasteRow, hintWithShortcut(1213, m_pasteRow));
    P_Find->setTexts(texts.text(Text_Find_Placeholder), texts.text(Text_Find_Previous_Hint),
                     texts.text(Text_Find_Next_Hint), texts.text(Text_Find_Close_Hint));
    P_Find->setReplaceTexts(texts.text(Text_Replace_Placeholder), texts.text(Text_Whole_Cell),
                            texts.text(Text_Match_Case), texts.text(Text_Replace), texts.text(Text_Replace_Hint),
                            texts.text(Text_Replace_All), texts.text(Text_Replace_All_Hint));
    PageControl1->setTabText(Read_Tab, texts.text(1214));
    PageControl1->setTabText(Write_Tab, texts.text(1215));
    ACG_S7_Read->setAccessibleName(texts.text(1214));
    ACG_S7_Write->setAccessibleName(texts.text(1215));
    for (S7GridView* view : {ACG_S7_Read, ACG_S7_Write}) {
        if (auto* delegate = qobject_cast<S7CellDelegate*>(view->itemDelegate()))
            delegate->setRefusalLead(texts.text(Text_Type_One_Of));
    }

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
    m_loadedRead = read.dataCells();
    m_loadedWrite = write.dataCells();
    Do_Copy_In_Read = false;
    Do_Copy_In_Write = false;

    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        const S7RuleList& list = m_rules.list(kind);
        gridModel(kind)->history().clear();
        gridModel(kind)->rowsChanged({1, list.rowCount() - 1});
        S7GridView* view = grid(kind);
        view->clearSelection();
        makeCurrent(kind, 1, 1);
    }
    P_Find->hide();
    showNote(QString());
    refreshDataMap();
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
    const TableHistory::Step step(gridModel(kind)->history());
    gridModel(kind)->rowsChanged(Delete_Row(list, row));
    grid(kind)->setFocus();
}

void TFS7_Protocol_Set_Access::Btn_InsRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const TableHistory::Step step(gridModel(kind)->history());
    gridModel(kind)->rowsChanged(Insert_Row(m_rules.list(kind), currentRow(kind), true));
    grid(kind)->setFocus();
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
    grid(kind)->setFocus();
}

void TFS7_Protocol_Set_Access::Btn_PasteRowClick()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const int row = currentRow(kind);
    const bool copied = kind == S7ListKind::Read ? Do_Copy_In_Read : Do_Copy_In_Write;
    const TextTable& texts = m_state.Text_Table;
    PasteOutcome outcome;
    {
        const TableHistory::Step step(gridModel(kind)->history());
        outcome = Paste_Row(m_rules.list(kind), row, copied, m_state.Row_Copy_Buffer,
                            [&] { return m_messages.confirm(this, texts.text(Text_Paste_Overwrite_Question)); });
    }
    if (const int refusal = pasteMessageIndex(outcome)) {
        m_messages.showError(this, texts.text(refusal));
        return;
    }
    if (outcome == PasteOutcome::Pasted)
        gridModel(kind)->rowsChanged({row, row});
    grid(kind)->setFocus();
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
        // Spare the hunt for the cell when it is in sight; another tab stays
        // as it is.
        if (check.list == activeList()) {
            const S7RuleList& list = m_rules.list(check.list);
            makeCurrent(check.list, check.row, list.columnOf(check.field));
            grid(check.list)->setFocus();
        }
        return;
    }
    if (!confirmRowsBelowListEnd())
        return;
    const std::optional<ConfigurationLock> lock =
        lockForWriting(this, m_messages, m_state.Text_Table, m_state.File_S7_Protocol);
    if (!lock)
        return;
    const WriteResult saved = m_rules.Save(m_state.File_S7_Protocol);
    if (!saved) {
        m_messages.showError(this, writeFailureText(saved, m_state.Text_Table));
        return;
    }
    accept();
}

QAction* TFS7_Protocol_Set_Access::makeAction(const QString& name, const QList<QKeySequence>& keys,
                                              void (TFS7_Protocol_Set_Access::*slot)())
{
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TFS7_Protocol_Set_Access::buildEditActions()
{
    using K = QKeySequence;
    m_undo = makeAction(QStringLiteral("Act_Undo"), {K(Qt::CTRL | Qt::Key_Z)}, &TFS7_Protocol_Set_Access::undo);
    m_redo = makeAction(QStringLiteral("Act_Redo"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
                        &TFS7_Protocol_Set_Access::redo);
    m_cut = makeAction(QStringLiteral("Act_Cut"), {K(Qt::CTRL | Qt::Key_X)}, &TFS7_Protocol_Set_Access::cutCells);
    m_copy = makeAction(QStringLiteral("Act_Copy"), {K(Qt::CTRL | Qt::Key_C)}, &TFS7_Protocol_Set_Access::copyCells);
    m_paste = makeAction(QStringLiteral("Act_Paste"), {K(Qt::CTRL | Qt::Key_V)}, &TFS7_Protocol_Set_Access::pasteCells);
    m_empty = makeAction(QStringLiteral("Act_Empty"), {K(Qt::Key_Delete)}, &TFS7_Protocol_Set_Access::emptyCells);
    m_fillDown =
        makeAction(QStringLiteral("Act_FillDown"), {K(Qt::CTRL | Qt::Key_D)}, &TFS7_Protocol_Set_Access::fillDown);
    m_fillSeries = makeAction(QStringLiteral("Act_FillSeries"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
                              &TFS7_Protocol_Set_Access::fillSeries);
    m_find = makeAction(QStringLiteral("Act_Find"), {K(Qt::CTRL | Qt::Key_F)}, &TFS7_Protocol_Set_Access::openFind);
    m_findNext = makeAction(QStringLiteral("Act_FindNext"), {K(Qt::Key_F3)}, &TFS7_Protocol_Set_Access::findNext);
    m_findPrevious = makeAction(QStringLiteral("Act_FindPrevious"), {K(Qt::SHIFT | Qt::Key_F3)},
                                &TFS7_Protocol_Set_Access::findPrevious);
    m_replace =
        makeAction(QStringLiteral("Act_Replace"), {K(Qt::CTRL | Qt::Key_H)}, &TFS7_Protocol_Set_Access::openReplace);
    m_deleteRow = makeAction(QStringLiteral("Act_DelRow"), {K(Qt::CTRL | Qt::Key_Delete)},
                             &TFS7_Protocol_Set_Access::Btn_DelRowClick);
    m_insertRow = makeAction(QStringLiteral("Act_InsRow"), {K(Qt::CTRL | Qt::Key_Insert)},
                             &TFS7_Protocol_Set_Access::Btn_InsRowClick);
    m_copyRow = makeAction(QStringLiteral("Act_CopyRow"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                           &TFS7_Protocol_Set_Access::Btn_CopyRowClick);
    m_pasteRow = makeAction(QStringLiteral("Act_PasteRow"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
                            &TFS7_Protocol_Set_Access::Btn_PasteRowClick);

    // The cell commands act while a grid (or an editor in it) has the focus,
    // so Ctrl+C in the find field still copies its text; the row commands,
    // Find and its steps act anywhere in the window, as the buttons do.
    const QList<QAction*> cellActions = {m_undo, m_redo, m_cut, m_copy, m_paste, m_empty, m_fillDown, m_fillSeries};
    for (QAction* action : cellActions)
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const QList<QAction*> windowActions = {m_find,      m_findNext,  m_findPrevious, m_replace,
                                           m_deleteRow, m_insertRow, m_copyRow,      m_pasteRow};
    for (QAction* action : windowActions) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    // The grids list every command with its keys in their context menu.
    auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    const QList<QAction*> menu = {m_undo,    m_redo,      separator(), m_cut,        m_copy,      m_paste,
                                  m_empty,   separator(), m_fillDown,  m_fillSeries, separator(), m_find,
                                  m_replace, separator(), m_insertRow, m_deleteRow,  m_copyRow,   m_pasteRow};
    // Built here rather than by Qt, so that the menu shows the commands'
    // hints (Fill Series says which rule each column follows).
    for (S7GridView* view : {ACG_S7_Read, ACG_S7_Write}) {
        view->addActions(menu);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [view](const QPoint& at) {
            QMenu commands(view);
            commands.setToolTipsVisible(true);
            commands.addActions(view->actions());
            commands.exec(view->viewport()->mapToGlobal(at));
        });
    }
}

QString TFS7_Protocol_Set_Access::hintWithShortcut(int hintIndex, const QAction* action) const
{
    return m_state.Text_Table.text(hintIndex) + QStringLiteral(" (") +
           action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
}

std::vector<CellPos> TFS7_Protocol_Set_Access::selectedCells(S7ListKind kind) const
{
    S7GridView* view = grid(kind);
    std::vector<CellPos> cells;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() > 0)
            cells.push_back({S7GridModel::tableRow(index), index.column()});
    }
    if (cells.empty()) {
        const QModelIndex current = view->currentIndex();
        if (current.isValid() && current.column() > 0)
            cells.push_back({S7GridModel::tableRow(current), current.column()});
    }
    return cells;
}

void TFS7_Protocol_Set_Access::selectArea(S7ListKind kind, const CellArea& area)
{
    if (area.isEmpty())
        return;
    S7GridView* view = grid(kind);
    S7GridModel* model = gridModel(kind);
    makeCurrent(kind, area.top, area.left);
    view->selectionModel()->select(
        QItemSelection(model->indexOfCell(area.top, area.left), model->indexOfCell(area.bottom, area.right)),
        QItemSelectionModel::ClearAndSelect);
}

QString TFS7_Protocol_Set_Access::refusalMessage(S7ListKind kind, const CellRefusal& refusal) const
{
    const TextTable& texts = m_state.Text_Table;
    int reason = Text_Not_In_List;
    if (refusal.reason == CellRefusal::Reason::NotAFlag)
        reason = Text_Not_A_Flag;
    else if (refusal.reason == CellRefusal::Reason::NotANumber)
        reason = Text_Not_A_Number;
    return texts.text(Text_Nothing_Changed_Row) + QString::number(refusal.cell.row) + QStringLiteral(", ") +
           m_rules.list(kind).cell(0, refusal.cell.column) + QStringLiteral(": \"") + refusal.text + QLatin1Char('"') +
           texts.text(reason);
}

void TFS7_Protocol_Set_Access::showRangeEdit(S7ListKind kind, const RangeEdit& edit)
{
    if (edit.refusal) {
        makeCurrent(kind, edit.refusal->cell.row, edit.refusal->cell.column);
        m_messages.showError(this, refusalMessage(kind, *edit.refusal));
        grid(kind)->setFocus();
        return;
    }
    gridModel(kind)->rowsChanged(edit.area.rows());
    selectArea(kind, edit.area);
}

void TFS7_Protocol_Set_Access::showFill(S7ListKind kind, const RangeEdit& edit)
{
    if (edit.refusal) {
        showRangeEdit(kind, edit);
        return;
    }
    // The selection and the current cell stay as they were, as in a
    // spreadsheet: the next fill starts from the same source row.
    gridModel(kind)->rowsChanged(edit.area.rows());
}

void TFS7_Protocol_Set_Access::undo()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    selectArea(kind, gridModel(kind)->undo());
}

void TFS7_Protocol_Set_Access::redo()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    selectArea(kind, gridModel(kind)->redo());
}

void TFS7_Protocol_Set_Access::copyCells()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    CellArea area;
    for (const CellPos& cell : selectedCells(kind))
        area.include(cell.row, cell.column);
    if (area.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(rangeToTabText(m_rules.list(kind), area));
}

void TFS7_Protocol_Set_Access::cutCells()
{
    copyCells();
    emptyCells();
}

void TFS7_Protocol_Set_Access::emptyCells()
{
    if (!finishEditing())
        return;
    grid(activeList())->emptySelectedCells();
}

void TFS7_Protocol_Set_Access::pasteCells()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    S7RuleList& list = m_rules.list(kind);
    // No more rows than the list has: a paste is cut off at its last row anyway.
    const std::vector<QStringList> rows =
        rowsFromTabText(QGuiApplication::clipboard()->text(), std::size_t(list.rowCount() - 1));
    if (rows.empty())
        return;
    const std::vector<CellPos> selection = selectedCells(kind);
    RangeEdit edit;
    {
        const TableHistory::Step step(gridModel(kind)->history());
        // One copied cell goes into every selected cell, as spreadsheets do;
        // a range goes from the current cell on.
        if (rows.size() == 1 && rows.front().size() == 1 && selection.size() > 1) {
            edit = pasteIntoCells(list, selection, rows.front().front());
        } else {
            const QModelIndex current = grid(kind)->currentIndex();
            if (!current.isValid())
                return;
            edit = pasteRange(list, S7GridModel::tableRow(current), current.column(), rows);
        }
    }
    showRangeEdit(kind, edit);
}

void TFS7_Protocol_Set_Access::fillDown()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    RangeEdit edit;
    {
        const TableHistory::Step step(gridModel(kind)->history());
        edit = ::fillDown(m_rules.list(kind), selectedCells(kind));
    }
    showFill(kind, edit);
}

void TFS7_Protocol_Set_Access::fillSeries()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    RangeEdit edit;
    {
        const TableHistory::Step step(gridModel(kind)->history());
        edit = ::fillSeries(m_rules.list(kind), selectedCells(kind));
    }
    showFill(kind, edit);
}

void TFS7_Protocol_Set_Access::openFind()
{
    P_Find->open();
    updateFindCount();
}

void TFS7_Protocol_Set_Access::openReplace()
{
    P_Find->open(true);
    updateFindCount();
}

void TFS7_Protocol_Set_Access::replaceCurrent()
{
    if (!P_Find->isVisible() || P_Find->text().isEmpty() || !finishEditing())
        return;
    const S7ListKind kind = activeList();
    const QModelIndex current = grid(kind)->currentIndex();
    const CellPos here = current.isValid() ? CellPos{S7GridModel::tableRow(current), current.column()} : CellPos{};
    if (cellMatches(m_rules.list(kind), here, P_Find->text(), P_Find->options())) {
        ReplaceEdit replaced;
        {
            const TableHistory::Step step(gridModel(kind)->history());
            replaced =
                replaceInCells(m_rules.list(kind), {here}, P_Find->text(), P_Find->replacement(), P_Find->options());
        }
        if (replaced.edit.refusal) {
            showRangeEdit(kind, replaced.edit);
            return;
        }
        gridModel(kind)->rowsChanged(replaced.edit.area.rows());
    }
    findFrom(true);
}

void TFS7_Protocol_Set_Access::replaceAll()
{
    if (!P_Find->isVisible() || P_Find->text().isEmpty() || !finishEditing())
        return;
    const S7ListKind kind = activeList();
    std::vector<CellPos> cells = selectedCells(kind);
    if (cells.size() <= 1)
        cells = findCells(m_rules.list(kind), P_Find->text(), P_Find->options());
    ReplaceEdit replaced;
    {
        const TableHistory::Step step(gridModel(kind)->history());
        replaced = replaceInCells(m_rules.list(kind), cells, P_Find->text(), P_Find->replacement(), P_Find->options());
    }
    if (replaced.edit.refusal) {
        showRangeEdit(kind, replaced.edit);
        return;
    }
    gridModel(kind)->rowsChanged(replaced.edit.area.rows());
    showNote(m_state.Text_Table.text(Text_Cells_Replaced).arg(replaced.changed));
    updateFindCount();
}

void TFS7_Protocol_Set_Access::findNext()
{
    findFrom(true);
}

void TFS7_Protocol_Set_Access::findPrevious()
{
    findFrom(false);
}

void TFS7_Protocol_Set_Access::findFrom(bool forward, bool includeCurrent)
{
    if (!P_Find->isVisible()) {
        openFind();
        return;
    }
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const std::vector<CellPos> found = findCells(m_rules.list(kind), P_Find->text(), P_Find->options());
    if (found.empty()) {
        updateFindCount();
        return;
    }
    const QModelIndex current = grid(kind)->currentIndex();
    const CellPos here = current.isValid() ? CellPos{S7GridModel::tableRow(current), current.column()} : CellPos{1, 0};
    const auto before = [](const CellPos& a, const CellPos& b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    };
    std::size_t next = 0;
    if (forward) {
        // The first match after the current cell (or at it), else the first.
        const auto it = std::find_if(found.begin(), found.end(), [&](const CellPos& cell) {
            return includeCurrent ? !before(cell, here) : before(here, cell);
        });
        next = it == found.end() ? 0 : static_cast<std::size_t>(it - found.begin());
    } else {
        // The last match before the current cell, else the last.
        next = found.size() - 1;
        for (std::size_t i = found.size(); i-- > 0;) {
            if (before(found[i], here)) {
                next = i;
                break;
            }
        }
    }
    const CellPos target = found[next];
    grid(kind)->clearSelection();
    makeCurrent(kind, target.row, target.column);
    grid(kind)->selectionModel()->select(gridModel(kind)->indexOfCell(target.row, target.column),
                                         QItemSelectionModel::ClearAndSelect);
    P_Find->showCount(static_cast<int>(next) + 1, static_cast<int>(found.size()),
                      m_state.Text_Table.text(Text_No_Match));
}

void TFS7_Protocol_Set_Access::updateFindCount()
{
    const S7ListKind kind = activeList();
    const std::vector<CellPos> found = findCells(m_rules.list(kind), P_Find->text(), P_Find->options());
    const QModelIndex current = grid(kind)->currentIndex();
    int at = 0;
    if (current.isValid()) {
        const CellPos here{S7GridModel::tableRow(current), current.column()};
        const auto it = std::find(found.begin(), found.end(), here);
        if (it != found.end())
            at = static_cast<int>(it - found.begin()) + 1;
    }
    P_Find->showCount(at, static_cast<int>(found.size()), m_state.Text_Table.text(Text_No_Match));
}

void TFS7_Protocol_Set_Access::exportCsv()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const TextTable& texts = m_state.Text_Table;
    const QString suggested = QDir(m_state.Conf_Folder)
                                  .filePath(kind == S7ListKind::Read ? QStringLiteral("S7comm_Read.csv")
                                                                     : QStringLiteral("S7comm_Write.csv"));
    const QString path = m_messages.chooseFileToSave(this, texts.text(Text_Export_Csv), suggested,
                                                     texts.text(Text_Csv_Files) + QStringLiteral(" (*.csv)"));
    grid(kind)->setFocus();
    if (path.isEmpty())
        return;
    const WriteResult written = writeFileSafely(path, s7ListToCsv(m_rules.list(kind)));
    if (!written)
        m_messages.showError(this, texts.text(Text_Csv_Not_Saved) + writeFailureText(written, texts));
}

void TFS7_Protocol_Set_Access::importCsv()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    const TextTable& texts = m_state.Text_Table;
    const QString path = m_messages.chooseFileToOpen(this, texts.text(Text_Import_Csv), m_state.Conf_Folder,
                                                     texts.text(Text_Csv_Files) + QStringLiteral(" (*.csv)"));
    grid(kind)->setFocus();
    if (path.isEmpty())
        return;
    const ReadResult read = readWholeFile(path);
    if (read.status != ReadResult::Status::Read) {
        m_messages.showError(this, texts.text(Text_Csv_Not_Read) +
                                       (read.error.isEmpty() ? QDir::toNativeSeparators(path) : read.error));
        return;
    }
    const S7CsvRows rows = s7ListFromCsv(read.bytes, kind);
    if (rows.error) {
        m_messages.showError(this, describeCsvError(*rows.error, texts));
        return;
    }
    S7RuleList& list = m_rules.list(kind);
    const QString shownPath = QDir::toNativeSeparators(path);
    const QString incoming = QString::number(rows.rows.size());
    // A list that holds rules is not replaced without a word.
    if (const int held = s7CsvRowCount(list); held > 0) {
        const int question = kind == S7ListKind::Read ? Text_Csv_Replace_Read : Text_Csv_Replace_Write;
        if (!m_messages.confirm(this, texts.text(question).arg(QString::number(held), incoming, shownPath)))
            return;
    }
    {
        const TableHistory::Step step(gridModel(kind)->history());
        gridModel(kind)->rowsChanged(s7SetListRows(list, rows.rows));
    }
    grid(kind)->clearSelection();
    makeCurrent(kind, 1, 1);
    QString note = texts.text(Text_Csv_Rows_Read).arg(incoming, shownPath);
    if (rows.readAsWindows1252)
        note += texts.text(Text_Csv_Read_As_Windows1252);
    showNote(note);
}

void TFS7_Protocol_Set_Access::importFromBlock()
{
    if (!finishEditing())
        return;
    const S7ListKind kind = activeList();
    S7RuleList& list = m_rules.list(kind);
    // The connection of the current row, or of the last rule, as a start.
    const int extent = list.extent();
    int from = currentRow(kind);
    if (from < 1 || from > extent)
        from = extent;
    plc::BlockRuleSettings prefill;
    if (from >= 1) {
        prefill.plcAddress = list.field(from, S7Field::PLC_Address);
        prefill.plcPort = list.field(from, S7Field::PLC_Port);
        prefill.plcType = list.field(from, S7Field::PLC_Type);
        prefill.rack = list.field(from, S7Field::Rack);
        prefill.slot = list.field(from, S7Field::Slot);
        prefill.dbNumber = list.field(from, S7Field::DB_Number);
        prefill.pollTime = list.field(from, S7Field::PollTime);
    } else {
        prefill.rack = QStringLiteral("0");
        prefill.slot = QStringLiteral("1");
    }
    TFImportBlock dialog(m_state, m_messages, kind, prefill, plc::firstFreePosition(list),
                         S7RuleList::Rule_Count - extent, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    grid(kind)->setFocus();
    if (!accepted || dialog.rules().empty())
        return;
    const int first = extent + 1;
    const int last = extent + int(dialog.rules().size());
    {
        const TableHistory::Step step(gridModel(kind)->history());
        plc::appendRules(list, dialog.rules());
        gridModel(kind)->rowsChanged({first, last});
    }
    grid(kind)->clearSelection();
    makeCurrent(kind, first, 1);
    showNote(m_state.Text_Table.text(Text_Block_Rules_Added)
                 .arg(QString::number(dialog.rules().size()), dialog.blockName(), QString::number(first),
                      QString::number(last)));
}

void TFS7_Protocol_Set_Access::showNote(const QString& note)
{
    L_Note->setText(note);
    L_Note->setToolTip(note);
    L_Note->setAccessibleName(note);
    L_Note->setVisible(!note.isEmpty());
}

void TFS7_Protocol_Set_Access::refreshDataMap()
{
    m_mapTimer->stop();
    const TextTable& texts = m_state.Text_Table;
    const DataMapResult result = analyseLists(m_rules);
    // Lists that cannot be written as XML cannot be saved either; OK says why.
    m_map = result.ok ? result.map : DataMap{};
    const QString summary = datamaptexts::findingsSummary(m_map, texts);
    if (summary.isEmpty()) {
        L_Findings->setText(QStringLiteral("<span style=\"color:#505050\">%1</span>")
                                .arg(texts.text(Text_No_Findings).toHtmlEscaped()));
        L_Findings->setToolTip(QString());
    } else {
        L_Findings->setText(
            QStringLiteral("<a href=\"first\" style=\"color:#b41414\">\u26A0 %1</a>").arg(summary.toHtmlEscaped()));
        L_Findings->setToolTip(datamaptexts::findingText(m_map.findings.front(), texts));
    }
    L_Findings->setAccessibleName(summary.isEmpty() ? texts.text(Text_No_Findings) : summary);
    if (m_mapWindow && m_mapWindow->isVisible()) {
        m_mapWindow->showMap(m_map, m_rules);
        markCurrentRecord();
    }
}

void TFS7_Protocol_Set_Access::markCurrentRecord()
{
    const S7ListKind kind = activeList();
    const int row = currentRow(kind);
    int record = -1;
    for (const DataRecord& r : m_map.records) {
        if (r.list == kind && r.row == row) {
            record = r.record;
            break;
        }
    }
    m_mapWindow->markRecord(record);
}

void TFS7_Protocol_Set_Access::Btn_DataMapClick()
{
    if (!finishEditing())
        return;
    if (!m_mapWindow) {
        m_mapWindow = new DataMapWindow(m_state.Text_Table, this);
        uikit::keepOnScreen(m_mapWindow, &m_state.Window_Sizes);
        connect(m_mapWindow, &DataMapWindow::rowChosen, this, &TFS7_Protocol_Set_Access::showRow);
    }
    m_mapWindow->show();
    m_mapWindow->raise();
    m_mapWindow->activateWindow();
    refreshDataMap();
}

void TFS7_Protocol_Set_Access::Btn_TestPlcClick()
{
    if (!finishEditing())
        return;
    if (!m_plcTestWindow) {
        m_plcTestWindow = new TFPlcTest(
            m_state.Text_Table, m_messages, plcTestOptions,
            [this] {
                finishEditing();
                return plc::planPlcTest(m_rules, plc::PlcLists::Both, m_state.Text_Table);
            },
            this);
        uikit::keepOnScreen(m_plcTestWindow, &m_state.Window_Sizes);
        connect(m_plcTestWindow, &TFPlcTest::rowChosen, this, &TFS7_Protocol_Set_Access::showRow);
    }
    m_plcTestWindow->show();
    m_plcTestWindow->raise();
    m_plcTestWindow->activateWindow();
    m_plcTestWindow->startTest();
}

void TFS7_Protocol_Set_Access::showRow(S7ListKind list, int row)
{
    S7RuleList& rules = m_rules.list(list);
    if (!rules.isDataRow(row))
        return;
    if (!finishEditing())
        return;
    PageControl1->setCurrentIndex(list == S7ListKind::Read ? Read_Tab : Write_Tab);
    grid(list)->clearSelection();
    makeCurrent(list, row, rules.columnOf(S7Field::Position));
    grid(list)->setFocus();
    activateWindow();
    if (m_mapWindow && m_mapWindow->isVisible())
        markCurrentRecord();
}

void TFS7_Protocol_Set_Access::showFirstFinding()
{
    if (m_mapTimer->isActive())
        refreshDataMap();
    if (!m_map.findings.empty())
        showRow(m_map.findings.front().list, m_map.findings.front().row);
}

bool TFS7_Protocol_Set_Access::hasUnsavedChanges()
{
    bool typing = false;
    for (S7ListKind kind : {S7ListKind::Read, S7ListKind::Write}) {
        // A text its list does not offer cannot go into the cell, but it is
        // typed work all the same.
        if (!grid(kind)->editAcceptable())
            typing = true;
        else
            grid(kind)->finishEditing(true);
    }
    return typing || m_rules.readList().dataCells() != m_loadedRead || m_rules.writeList().dataCells() != m_loadedWrite;
}

void TFS7_Protocol_Set_Access::reject()
{
    // Cancel, Esc and the close command all end here.
    if (isVisible() && hasUnsavedChanges() &&
        !m_messages.confirm(this, m_state.Text_Table.text(Text_Discard_Changes))) {
        // Back to the list, so a key meant for it does not press a button.
        if (!grid(activeList())->isAncestorOf(QApplication::focusWidget()))
            grid(activeList())->setFocus();
        return;
    }
    QDialog::reject();
}

void TFS7_Protocol_Set_Access::done(int result)
{
    // The map belongs to this opening's lists.
    if (m_mapWindow)
        m_mapWindow->hide();
    QDialog::done(result);
}
