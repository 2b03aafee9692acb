/*
 * A dialog that reads S7 data-block sources, lays out one chosen block as a checkable tree and
 * turns the checked variables into rule rows for the read or write list. Btn_SourcesClick hands
 * the chosen files to loadSources, which fills the block combo and calls showBlock. showBlock
 * rebuilds m_layout and the tree together, and each item holds its element's index into
 * m_layout->elements. Check changes and edits of the first Position reach updateSummary through a
 * zero-interval timer. Btn_OKClick checks the selection, the Position and the free row count, then
 * keeps the rows in m_rules and accepts.
 */
#include "plc/TFImportBlock.h"

#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "common/Conversion.h"
#include "image/RuleCodes.h"
#include "s7access/S7RuleList.h"
#include "s7access/S7ValueSets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Where an item's element is in the layout.
constexpr int Element_Role = Qt::UserRole;

// Above this many elements the tree opens only its first level.
constexpr std::size_t Open_Tree_Limit = 400;

// The label is named after the edit with its two-letter prefix swapped, so "E_Rack" gets "L_Rack";
// the label comes back through the reference.
QLineEdit* makeEdit(QWidget* parent, const char* name, QLabel*& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    label = new QLabel(parent);
    label->setObjectName(QStringLiteral("L_") + QString::fromLatin1(name).mid(2));
    label->setBuddy(edit);
    return edit;
}

} // namespace

// freeRows is how many rule rows the list has left. firstPosition goes into the Position edit in
// place of prefill.position.
TFImportBlock::TFImportBlock(Shared_State& state, MessageService& messages, S7ListKind list,
                             const plc::BlockRuleSettings& prefill, int firstPosition, int freeRows, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages), m_list(list), m_freeRows(freeRows)
{
    setObjectName(QStringLiteral("FImportBlock"));
    const uikit::TitleArea title = uikit::makeDialogFrame(this, Qt::WindowMaximizeButtonHint);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    Btn_Sources = uikit::makeButton(this, QStringLiteral("Btn_Sources"), programIcon(IconKind::OpenConfiguration));
    L_Files = uikit::makeElidedLabel(this, QStringLiteral("L_Files"));
    L_Block = new QLabel(this);
    L_Block->setObjectName(QStringLiteral("L_Block"));
    CB_Block = new QComboBox(this);
    CB_Block->setObjectName(QStringLiteral("CB_Block"));
    L_Block->setBuddy(CB_Block);
    TV_Variables = new QTreeWidget(this);
    TV_Variables->setObjectName(QStringLiteral("TV_Variables"));
    TV_Variables->setColumnCount(4);
    TV_Variables->setUniformRowHeights(true);
    TV_Variables->header()->setStretchLastSection(true);

    E_PLC_Address = makeEdit(this, "E_PLC_Address", L_PLC_Address);
    E_PLC_Port = makeEdit(this, "E_PLC_Port", L_PLC_Port);
    CB_PLC_Type = new QComboBox(this);
    CB_PLC_Type->setObjectName(QStringLiteral("CB_PLC_Type"));
    for (const QStringView type : S7ValueSets::PLC_Types)
        CB_PLC_Type->addItem(type.toString());
    L_PLC_Type = new QLabel(this);
    L_PLC_Type->setObjectName(QStringLiteral("L_PLC_Type"));
    L_PLC_Type->setBuddy(CB_PLC_Type);
    E_Rack = makeEdit(this, "E_Rack", L_Rack);
    E_Slot = makeEdit(this, "E_Slot", L_Slot);
    E_DB_Number = makeEdit(this, "E_DB_Number", L_DB_Number);
    E_Position = makeEdit(this, "E_Position", L_Position);
    E_PollTime = makeEdit(this, "E_PollTime", L_PollTime);
    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_OK, Btn_Cancel});

    auto* sources = new QHBoxLayout;
    sources->addWidget(Btn_Sources);
    sources->addWidget(L_Files, 1);
    sources->addWidget(L_Block);
    sources->addWidget(CB_Block);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    const std::pair<QLabel*, QWidget*> connection[] = {{L_PLC_Address, E_PLC_Address},
                                                       {L_PLC_Port, E_PLC_Port},
                                                       {L_PLC_Type, CB_PLC_Type},
                                                       {L_Rack, E_Rack},
                                                       {L_Slot, E_Slot}};
    const std::pair<QLabel*, QWidget*> target[] = {
        {L_DB_Number, E_DB_Number}, {L_Position, E_Position}, {L_PollTime, E_PollTime}};
    int column = 0;
    // Connection fields take grid rows 0 and 1 and block fields take rows 2 and 3, each label
    // above its edit, one pair per column.
    for (const auto& [label, field] : connection) {
        fields->addWidget(label, 0, column);
        fields->addWidget(field, 1, column++);
    }
    column = 0;
    for (const auto& [label, field] : target) {
        fields->addWidget(label, 2, column);
        fields->addWidget(field, 3, column++);
    }
    fields->setColumnStretch(0, 2);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addLayout(sources);
    body->addWidget(TV_Variables, 1);
    body->addLayout(fields);
    body->addWidget(L_Summary);
    body->addWidget(P_Button);
    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    resize(860, 640);
    setMinimumSize(560, 420);
    uikit::keepOnScreen(this, &m_state.Window_Sizes);

    E_PLC_Address->setText(prefill.plcAddress);
    E_PLC_Port->setText(prefill.plcPort);
    const int type = CB_PLC_Type->findText(prefill.plcType);
    // A PLC type that is not among the combo's entries falls back to S71500.
    CB_PLC_Type->setCurrentIndex(type >= 0 ? type : CB_PLC_Type->findText(QStringLiteral("S71500")));
    E_Rack->setText(prefill.rack);
    E_Slot->setText(prefill.slot);
    E_DB_Number->setText(prefill.dbNumber);
    E_Position->setText(QString::number(firstPosition));
    E_PollTime->setText(prefill.pollTime);

    connect(Btn_Sources, &QPushButton::clicked, this, &TFImportBlock::Btn_SourcesClick);
    connect(Btn_OK, &QPushButton::clicked, this, &TFImportBlock::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_Block, qOverload<int>(&QComboBox::activated), this, &TFImportBlock::showBlock);
    // A structure checked or unchecked changes each of its variables in
    // turn: the summary, which looks at the whole tree, is made once after.
    m_summaryTimer = new QTimer(this);
    // start() restarts a running timer, so a burst of itemChanged signals within one pass of the
    // event loop yields one updateSummary.
    m_summaryTimer->setSingleShot(true);
    m_summaryTimer->setInterval(0);
    connect(m_summaryTimer, &QTimer::timeout, this, &TFImportBlock::updateSummary);
    connect(TV_Variables, &QTreeWidget::itemChanged, m_summaryTimer, qOverload<>(&QTimer::start));
    connect(E_Position, &QLineEdit::textChanged, m_summaryTimer, qOverload<>(&QTimer::start));

    L_SW_Code->setText(Shared_State::SW_Code);
    Set_Lang();
    // With no sources loaded yet, this clears the summary and disables OK.
    updateSummary();
}

void TFImportBlock::Set_Lang()
{
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(Text_Import_Block_Title));
    L_SW_Desc->setText(texts.text(Text_Import_Block_Desc));
    uikit::setCaption(Btn_Sources, texts.text(Text_Block_Sources));
    uikit::setHint(Btn_Sources, texts.text(Text_Block_Sources_Hint));
    L_Block->setText(texts.text(Text_Block));
    TV_Variables->setHeaderLabels({texts.text(Text_Block_Variable), texts.text(Text_Block_Type),
                                   texts.text(Text_Block_Address), texts.text(Text_Block_Comment)});
    TV_Variables->setAccessibleName(texts.text(Text_Block_Variable));
    // The labels of the list's own columns.
    const bool read = m_list == S7ListKind::Read;
    const std::pair<QLabel*, int> labels[] = {{L_PLC_Address, read ? 1218 : 1231}, {L_PLC_Port, read ? 1219 : 1232},
                                              {L_PLC_Type, read ? 1220 : 1233},    {L_Rack, read ? 1313 : 1315},
                                              {L_Slot, read ? 1314 : 1316},        {L_DB_Number, read ? 1289 : 1293},
                                              {L_PollTime, read ? 1223 : 1236}};
    for (const auto& [label, text] : labels) {
        label->setText(texts.text(text));
        uikit::setHintAsName(label->buddy(), texts.text(text));
    }
    L_Position->setText(texts.text(Text_Block_First_Position));
    uikit::setHintAsName(E_Position, texts.text(Text_Block_First_Position));
    uikit::setCaption(Btn_OK, texts.text(103));
    uikit::setCaption(Btn_Cancel, texts.text(104));
    uikit::setHint(Btn_OK, texts.text(Text_Block_OK_Hint));
    uikit::setHint(Btn_Cancel, texts.text(Text_Block_Cancel_Hint));
}

QString TFImportBlock::blockName() const
{
    // Empty while no block is laid out.
    return m_layout ? m_layout->block : QString();
}

void TFImportBlock::Btn_SourcesClick()
{
    const TextTable& texts = m_state.Text_Table;
    const QStringList files = m_messages.chooseFilesToOpen(this, texts.text(Text_Block_Sources), m_state.Conf_Folder,
                                                           texts.text(Text_Block_Filter));
    // An empty file list keeps the loaded sources and the tree.
    if (!files.isEmpty())
        loadSources(files);
}

void TFImportBlock::loadSources(const QStringList& files)
{
    std::vector<FileBytes> read;
    for (const QString& file : files)
        read.push_back(FileBytes::of(file));
    plc::DbReadResult result = plc::readDbSources(read);
    // On a read error the previous sources, file label and tree stay as they were.
    if (!result.sources) {
        m_messages.showError(this, plc::describeDbError(result.error, m_state.Text_Table));
        return;
    }
    QStringList names;
    for (const QString& file : files)
        names.append(QFileInfo(file).fileName());
    uikit::setElidedText(L_Files, names.join(QStringLiteral(", ")));
    L_Files->setToolTip(QDir::toNativeSeparators(files.join(u'\n')));
    m_sources = std::move(result.sources);
    // clear() and a filling done in code do not emit activated, so the first block is shown by a
    // direct call.
    CB_Block->clear();
    for (const plc::DataBlockSource& block : m_sources->blocks)
        CB_Block->addItem(block.name);
    showBlock(0);
}

void TFImportBlock::showBlock(int index)
{
    // Blocking the tree's signals keeps each item built here from starting the summary timer;
    // updateSummary runs once at the end instead.
    const QSignalBlocker quiet(TV_Variables);
    TV_Variables->clear();
    // The tree is cleared before the layout goes, since its items hold indices into
    // m_layout->elements.
    m_layout.reset();
    if (m_sources && index >= 0 && index < int(m_sources->blocks.size())) {
        plc::DbLayoutResult laidOut = plc::layOutBlock(*m_sources, m_sources->blocks[std::size_t(index)].name);
        if (laidOut.layout)
            m_layout = std::move(laidOut.layout);
        else
            m_messages.showError(this, plc::describeDbError(laidOut.error, m_state.Text_Table));
    } else if (m_sources) {
        // An index outside the blocks, as with sources that hold none, reports the error
        // layOutBlock gives when called without a block name.
        m_messages.showError(this, plc::describeDbError(plc::layOutBlock(*m_sources).error, m_state.Text_Table));
    }
    if (m_layout) {
        // A block without a number leaves the DB number that was typed before.
        if (m_layout->number)
            E_DB_Number->setText(QString::number(*m_layout->number));
        // Each element under the nearest container before it of one depth
        // less: the layout lists containers before their members.
        std::vector<QTreeWidgetItem*> parents;
        std::vector<QString> parentPaths;
        const QString notReadable = m_state.Text_Table.text(Text_Block_Not_Readable);
        for (std::size_t i = 0; i < m_layout->elements.size(); ++i) {
            const plc::DbElement& element = m_layout->elements[i];
            // Cutting both stacks to the element's depth drops containers that have ended. Under
            // "rows" at depth 0, "rows[1]" at depth 1 is shown as "[1]"; under "s", the path "s.a"
            // is shown as "a" with the dot removed.
            parents.resize(std::size_t(element.depth));
            parentPaths.resize(std::size_t(element.depth));
            QString name = element.path;
            if (!parentPaths.empty()) {
                name = element.path.mid(parentPaths.back().size());
                if (name.startsWith(u'.'))
                    name.remove(0, 1);
            }
            auto* item = parents.empty() ? new QTreeWidgetItem(TV_Variables) : new QTreeWidgetItem(parents.back());
            item->setText(0, name);
            item->setText(1, element.type);
            item->setText(2, plc::s7AddressText(element));
            item->setText(3, element.comment);
            // The element's index, not a pointer, links the item back to m_layout.
            item->setData(0, Element_Role, qulonglong(i));
            if (element.isContainer()) {
                // Auto-tristate lets checking a structure check its members, and shows the
                // structure as partly checked when they differ.
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
                parents.push_back(item);
                parentPaths.push_back(element.path);
            } else if (plc::ruleDataTypeOf(element)) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Checked);
            } else {
                // Unreadable variables are disabled and get no check box of their own.
                item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
                item->setToolTip(0, notReadable);
                item->setToolTip(1, notReadable);
            }
        }
        if (m_layout->elements.size() <= Open_Tree_Limit)
            TV_Variables->expandAll();
        TV_Variables->resizeColumnToContents(0);
        TV_Variables->resizeColumnToContents(1);
        TV_Variables->resizeColumnToContents(2);
    }
    updateSummary();
}

// Walks the tree in pre-order, which is layout order, so rules keep the block's order. Fully
// checked containers pass the Checked filter and are dropped here; partly checked ones do not pass
// it.
std::vector<const plc::DbElement*> TFImportBlock::checkedElements() const
{
    std::vector<const plc::DbElement*> checked;
    if (!m_layout)
        return checked;
    for (QTreeWidgetItemIterator it(TV_Variables, QTreeWidgetItemIterator::Checked); *it; ++it) {
        const plc::DbElement& element = m_layout->elements[std::size_t((*it)->data(0, Element_Role).toULongLong())];
        if (!element.isContainer())
            checked.push_back(&element);
    }
    return checked;
}

std::optional<plc::BlockRuleSettings> TFImportBlock::settings() const
{
    // Only the Position is checked, and it must lie within 0 to NByte_IN - 1; the other fields
    // pass on as typed.
    const std::optional<int> position = parseWholeNumber(E_Position->text());
    if (!position || *position < 0 || *position >= S7ValueSets::NByte_IN)
        return std::nullopt;
    plc::BlockRuleSettings settings;
    settings.plcAddress = E_PLC_Address->text();
    settings.plcPort = E_PLC_Port->text();
    settings.plcType = CB_PLC_Type->currentText();
    settings.rack = E_Rack->text();
    settings.slot = E_Slot->text();
    settings.dbNumber = E_DB_Number->text();
    settings.pollTime = E_PollTime->text();
    settings.position = *position;
    return settings;
}

void TFImportBlock::updateSummary()
{
    const std::vector<const plc::DbElement*> checked = checkedElements();
    std::size_t readable = 0;
    if (m_layout) {
        for (const plc::DbElement& element : m_layout->elements)
            readable += !element.isContainer() && plc::ruleDataTypeOf(element) ? 1 : 0;
    }
    const std::optional<plc::BlockRuleSettings> given = settings();
    // OK is enabled as soon as anything is checked, even with a bad Position; Btn_OKClick then
    // reports the Position.
    Btn_OK->setEnabled(!checked.empty());
    // With no layout, no valid Position or nothing checked, the summary is blank.
    if (!m_layout || !given || checked.empty()) {
        L_Summary->clear();
        return;
    }
    const plc::BlockRules rules = plc::rulesFromElements(checked, m_list, *given, *given->position);
    // New rows go after the used ones: with 500 free rows out of 512, the first new row is 13.
    const int firstRow = S7RuleList::Rule_Count - m_freeRows + 1;
    const QStringList& last = rules.rows.back();
    const std::span<const S7Field> fields = s7ListFields(m_list);
    // The Position column is found in the list's field order, the order rulesFromElements fills
    // rows in; the last row's Position is the summary's end figure.
    const auto positionColumn = std::find(fields.begin(), fields.end(), S7Field::Position) - fields.begin();
    L_Summary->setText(m_state.Text_Table.text(Text_Block_Summary)
                           .arg(QString::number(checked.size()), QString::number(readable), QString::number(firstRow),
                                QString::number(firstRow + int(rules.rows.size()) - 1),
                                QString::number(*given->position), last.at(positionColumn)));
}

void TFImportBlock::Btn_OKClick()
{
    const TextTable& texts = m_state.Text_Table;
    // The checks run in order: nothing checked, then a bad Position, then too many rows, and each
    // one stops with its own message.
    const std::vector<const plc::DbElement*> checked = checkedElements();
    if (checked.empty()) {
        m_messages.showError(this, texts.text(Text_Block_None_Checked));
        return;
    }
    const std::optional<plc::BlockRuleSettings> given = settings();
    if (!given) {
        m_messages.showError(this, texts.text(Text_Block_Bad_Position).arg(S7ValueSets::NByte_IN - 1));
        E_Position->setFocus();
        return;
    }
    plc::BlockRules made = plc::rulesFromElements(checked, m_list, *given, *given->position);
    // Skipped elements make no rows, so the count compares rows made rather than variables
    // checked. The message names the rows made and the rows already used.
    if (int(made.rows.size()) > m_freeRows) {
        m_messages.showError(
            this, texts.text(Text_Block_Too_Many)
                      .arg(QString::number(made.rows.size()), QString::number(S7RuleList::Rule_Count - m_freeRows)));
        return;
    }
    // Only the rows are kept here; the list itself is not written.
    m_rules = std::move(made.rows);
    accept();
}
