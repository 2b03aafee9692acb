/*
 * Builds the software options dialog with a language tab, a connection tab and a settings tab, and
 * copies the options into Shared_State on OK. Each showing runs FormShow, which reloads the
 * options from the shared state, lists the language files in the language folder and shows the
 * first page of languages. A flag or name click reaches LangClick, which finds the slot, asks for
 * confirmation, loads the new text table and re-applies the texts through the change-language
 * callback or Set_Lang. The version check goes through an optional VersionCheck; its answer comes
 * back through a callback tagged with the showing counter m_showing.
 */
#include "options/TFSoftOptions.h"

#include "app/Icons.h"
#include "app/MessageService.h"
#include "app/SharedState.h"
#include "app/UiKit.h"
#include "options/LanguagePages.h"
#include "options/MakerSite.h"
#include "options/VersionCheck.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The dialog's fixed size is set in the constructor. kFlagSize is both the flag label size and the
// largest flag picture drawn.
constexpr int kClientWidth = 509;
constexpr int kClientHeight = 373;
constexpr int kFlagSize = 48;

// A language name that reads like a label and acts like a button, so the
// languages can be chosen with the keys too.
QPushButton* makeLanguageName(QWidget* parent, const QString& objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    // Not auto-default, so a focused language name does not take the default role from Btn_OK.
    button->setAutoDefault(false);
    // The transparent one-pixel border keeps the button the same size when the focus border
    // appears. Each arg call fills the lowest-numbered remaining marker, so the nine calls fill %1
    // to %9 in order.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 3px;"
                                         " background: transparent; padding: 4px 6px; text-align: left;"
                                         " font-weight: bold; color: rgb(%1, %2, %3); }"
                                         "QPushButton:hover { background: rgb(%4, %5, %6); }"
                                         "QPushButton:pressed { background: rgb(%7, %8, %9); }"
                                         "QPushButton:focus { border: 1px solid rgb(70, 110, 190); }")
                              .arg(uikit::Grey_Text.red())
                              .arg(uikit::Grey_Text.green())
                              .arg(uikit::Grey_Text.blue())
                              .arg(uikit::Hover_Colour.red())
                              .arg(uikit::Hover_Colour.green())
                              .arg(uikit::Hover_Colour.blue())
                              .arg(uikit::Pressed_Colour.red())
                              .arg(uikit::Pressed_Colour.green())
                              .arg(uikit::Pressed_Colour.blue()));
    return button;
}

// A flag file as shown in its 48 by 48 place: larger pictures are scaled
// down keeping their shape, smaller ones are shown as they are.
QPixmap flagPicture(const QString& path)
{
    QPixmap picture;
    // Returns a null pixmap for an empty path or a file that fails to load, and the caller then
    // hides the flag. For example, a 96 by 64 picture becomes 48 by 32, while a 32 by 32 one stays
    // as it is.
    if (path.isEmpty() || !picture.load(path))
        return QPixmap();
    if (picture.width() > kFlagSize || picture.height() > kFlagSize)
        picture = picture.scaled(kFlagSize, kFlagSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QWidget* makeTab(QWidget* parent, const char* objectName)
{
    auto* tab = new QWidget(parent);
    tab->setObjectName(QString::fromLatin1(objectName));
    // Auto-filled so each tab page paints its own background.
    tab->setAutoFillBackground(true);
    return tab;
}

} // namespace

TFSoftOptions::TFSoftOptions(Shared_State& state, MessageService& messages, QWidget* parent)
    : QDialog(parent), m_state(state), m_messages(messages)
{
    setObjectName(QStringLiteral("FSoftOptions"));
    // The title area's code and description labels are kept so they can be filled in below and in
    // Set_Lang.
    const uikit::TitleArea title = uikit::makeDialogFrame(this);
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));

    // The Language tab: the chosen language, two columns of three languages
    // with their flags, and the paging line.
    TS_Language = makeTab(PC_Options, "TS_Language");
    L_Sel_Lang = uikit::makeGreyLabel(TS_Language, QStringLiteral("L_Sel_Lang"), true);
    L_Sel_Lang->setTextFormat(Qt::PlainText);
    auto* slotGrid = new QGridLayout;
    slotGrid->setHorizontalSpacing(8);
    slotGrid->setVerticalSpacing(6);
    for (int k = 1; k <= Languages_Per_Page; ++k) {
        auto* picture = new QLabel(TS_Language);
        picture->setObjectName(QStringLiteral("I_L%1").arg(k));
        picture->setFixedSize(kFlagSize, kFlagSize);
        picture->setAlignment(Qt::AlignCenter);
        picture->setCursor(Qt::PointingHandCursor);
        picture->installEventFilter(this);
        QPushButton* name = makeLanguageName(TS_Language, QStringLiteral("L_L%1").arg(k));
        // Passing the button itself lets LangClick find its slot by comparing it against L_L.
        connect(name, &QPushButton::clicked, this, [this, name] { LangClick(name); });
        // Appended in slot order, so list index k - 1 is slot k; LangClick, eventFilter and
        // Update_Lang_Page depend on this.
        I_L.append(picture);
        L_L.append(name);
        // Slots 1 to 3 down the left column, 4 to 6 down the right one.
        const int row = (k - 1) % 3;
        // For k = 5: row is 4 % 3 = 1 and column is 4 / 3 * 3 = 3, so the flag goes to column 3
        // and the name to column 4. Column 2 stays empty as the gap between the two sides.
        const int column = (k - 1) / 3 * 3;
        slotGrid->addWidget(picture, row, column);
        slotGrid->addWidget(name, row, column + 1);
        // Rows keep the flag height even when a slot shows only a name or nothing.
        slotGrid->setRowMinimumHeight(row, kFlagSize);
    }
    // The flag column keeps its width when a slot has no picture, so the
    // names stay lined up.
    slotGrid->setColumnMinimumWidth(0, kFlagSize);
    slotGrid->setColumnMinimumWidth(3, kFlagSize);
    slotGrid->setColumnStretch(1, 1);
    slotGrid->setColumnStretch(4, 1);
    slotGrid->setColumnMinimumWidth(2, 12);

    Btn_Prev = uikit::makeButton(TS_Language, QStringLiteral("Btn_Prev"), programIcon(IconKind::Previous));
    Btn_Next = uikit::makeButton(TS_Language, QStringLiteral("Btn_Next"), programIcon(IconKind::Next));
    Btn_Next->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    L_Page_Lang = uikit::makeGreyLabel(TS_Language, QStringLiteral("L_Page_Lang"), false);
    L_Page_Lang->setTextFormat(Qt::PlainText);
    L_Page_Lang->setAlignment(Qt::AlignCenter);
    // Hidden paging buttons keep their room, so the page line stays centred.
    for (QPushButton* button : {Btn_Prev, Btn_Next}) {
        QSizePolicy keep = button->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        button->setSizePolicy(keep);
    }
    // Both paging buttons share Btn_NextClick, which tells them apart by the sender.
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });
    auto* paging = new QHBoxLayout;
    paging->addWidget(Btn_Prev);
    paging->addWidget(L_Page_Lang, 1);
    paging->addWidget(Btn_Next);

    auto* languageTab = new QVBoxLayout(TS_Language);
    languageTab->setContentsMargins(12, 10, 12, 8);
    languageTab->setSpacing(8);
    languageTab->addWidget(L_Sel_Lang);
    languageTab->addLayout(slotGrid);
    languageTab->addStretch(1);
    languageTab->addLayout(paging);

    // The Connection Options tab.
    TS_Con_Options = makeTab(PC_Options, "TS_Con_Options");
    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setObjectName(QStringLiteral("CB_En_Con"));
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setObjectName(QStringLiteral("CB_Update"));
    Btn_Check_Update =
        uikit::makeButton(TS_Con_Options, QStringLiteral("Btn_Check_Update"), programIcon(IconKind::CheckUpdate));
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
    LL_Check_Update->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Link activation is handled in LL_Check_UpdateLinkClick rather than by the label itself.
    LL_Check_Update->setOpenExternalLinks(false);
    LL_Check_Update->setWordWrap(true);
    // Stays hidden until showCheckResult has an answer to show.
    LL_Check_Update->hide();
    connect(LL_Check_Update, &QLabel::linkActivated, this, &TFSoftOptions::LL_Check_UpdateLinkClick);
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    auto* indented = new QVBoxLayout;
    // The left margin places the update controls under the internet box they depend on.
    indented->setContentsMargins(22, 0, 0, 0);
    indented->setSpacing(10);
    indented->addWidget(CB_Update);
    indented->addWidget(Btn_Check_Update, 0, Qt::AlignLeft);
    indented->addWidget(LL_Check_Update);
    auto* connectionTab = new QVBoxLayout(TS_Con_Options);
    connectionTab->setContentsMargins(12, 12, 12, 8);
    connectionTab->setSpacing(10);
    connectionTab->addWidget(CB_En_Con);
    connectionTab->addLayout(indented);
    connectionTab->addStretch(1);

    // The Software Settings tab.
    TS_Soft_Settings = makeTab(PC_Options, "TS_Soft_Settings");
    CB_Soft_Set_Jump_Table = new QCheckBox(TS_Soft_Settings);
    CB_Soft_Set_Jump_Table->setObjectName(QStringLiteral("CB_Soft_Set_Jump_Table"));
    CB_DoubleClick_Auto_Size = new QCheckBox(TS_Soft_Settings);
    CB_DoubleClick_Auto_Size->setObjectName(QStringLiteral("CB_DoubleClick_Auto_Size"));
    auto* settingsTab = new QVBoxLayout(TS_Soft_Settings);
    settingsTab->setContentsMargins(12, 12, 12, 8);
    settingsTab->setSpacing(10);
    settingsTab->addWidget(CB_Soft_Set_Jump_Table);
    settingsTab->addWidget(CB_DoubleClick_Auto_Size);
    settingsTab->addStretch(1);

    // Tab titles are left empty here and set by Set_Lang, which finds each tab with indexOf.
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());

    // Any toggle recomputes which update controls can be used.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, [this] { Update_CheckBox(); });

    Btn_OK = uikit::makeButton(this, QStringLiteral("Btn_OK"), programIcon(IconKind::Ok));
    Btn_Cancel = uikit::makeButton(this, QStringLiteral("Btn_Cancel"), programIcon(IconKind::Cancel));
    Btn_OK->setDefault(true);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    QWidget* P_Button = uikit::makeButtonBar(this, {}, {Btn_OK, Btn_Cancel});

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(10);
    body->addWidget(PC_Options, 1);
    body->addWidget(P_Button);

    uikit::makeDialogPage(this, title)->addLayout(body, 1);
    setFixedSize(kClientWidth, kClientHeight);
    uikit::keepOnScreen(this);

    L_SW_Code->setText(Shared_State::SW_Code);
    // At construction the Connection tab is current; FormShow switches to the Language tab on each
    // showing.
    PC_Options->setCurrentWidget(TS_Con_Options);
    // Set here because Set_Lang builds the chosen-language line from it. The language list stays
    // empty until Create_Lang_List runs in FormShow.
    Language_In_Use = m_state.Cur_Language;
    Set_Lang();
}

void TFSoftOptions::Set_Lang()
{
    // Every fixed caption comes from the shared text table by number, so calling this again after
    // a language change re-words the whole window.
    const TextTable& texts = m_state.Text_Table;
    setWindowTitle(texts.text(300));
    L_SW_Desc->setText(texts.text(301));
    PC_Options->setAccessibleName(texts.text(301));
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), texts.text(302));
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), texts.text(303));
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), texts.text(319));
    uikit::setCaption(Btn_Prev, texts.text(307));
    uikit::setCaption(Btn_Next, texts.text(308));
    CB_En_Con->setText(texts.text(309));
    CB_Update->setText(texts.text(310));
    uikit::setCaption(Btn_Check_Update, texts.text(311));
    uikit::setCaption(Btn_OK, texts.text(312));
    uikit::setCaption(Btn_Cancel, texts.text(313));
    CB_Soft_Set_Jump_Table->setText(texts.text(320));
    CB_DoubleClick_Auto_Size->setText(texts.text(321));

    // The lines built at run time follow the language at once.
    L_Sel_Lang->setText(selectedLanguageLine(texts, Language_In_Use));
    L_Page_Lang->setText(languagePageLine(texts, Show_Page, languagePageCount(SL_Languages.size())));
    // A result already shown is re-worded in the new language; with no result, the label stays
    // hidden.
    showCheckResult();
}

void TFSoftOptions::Create_Lang_List()
{
    SL_Languages = listLanguageFiles(m_state.Language_Folder);
    // Each new list starts at page 1, even if the previous showing ended on another page.
    Show_Page = 1;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::Update_Lang_Page(int Num_Page)
{
    const TextTable& texts = m_state.Text_Table;
    const LanguagePage page = languagePage(SL_Languages, Num_Page, m_state.Language_Folder);
    L_Sel_Lang->setText(selectedLanguageLine(texts, Language_In_Use));
    L_Page_Lang->setText(languagePageLine(texts, page.number, page.pageCount));
    Btn_Prev->setVisible(page.showPrevious);
    Btn_Next->setVisible(page.showNext);
    for (int k = 0; k < Languages_Per_Page; ++k) {
        QLabel* picture = I_L.at(k);
        QPushButton* name = L_L.at(k);
        // Slots past the page's languages are hidden and their pictures cleared. A page with two
        // languages shows slots 1 and 2, and no flag is left over from another page.
        if (k >= page.languages.size()) {
            picture->hide();
            picture->clear();
            name->hide();
            continue;
        }
        const LanguageSlot& slot = page.languages.at(k);
        uikit::setCaption(name, slot.name);
        name->show();
        // A flag that is missing or cannot be read leaves only the name.
        const QPixmap flag = flagPicture(slot.flagPath);
        picture->setPixmap(flag);
        picture->setAccessibleName(slot.name);
        // With a null pixmap the label is hidden, leaving the name alone in its row while the flag
        // column keeps its width.
        picture->setVisible(!flag.isNull());
    }
}

void TFSoftOptions::Btn_NextClick(QObject* Sender)
{
    // Show_Page stays between 1 and the page count. With 3 pages, Next on page 3 and Prev on page
    // 1 leave it unchanged, though the page is still redrawn.
    const int pages = languagePageCount(SL_Languages.size());
    if (Sender == Btn_Next) {
        if (pages >= Show_Page + 1)
            ++Show_Page;
    } else if (Sender == Btn_Prev) {
        if (Show_Page - 1 > 0)
            --Show_Page;
    }
    Update_Lang_Page(Show_Page);
    // A button that has just hidden itself hands the keys to the other one.
    if (Sender == Btn_Next && !Btn_Next->isVisible() && Btn_Prev->isVisible())
        Btn_Prev->setFocus();
    else if (Sender == Btn_Prev && !Btn_Prev->isVisible() && Btn_Next->isVisible())
        Btn_Next->setFocus();
}

void TFSoftOptions::LangClick(QObject* Sender)
{
    // Slots are numbered from 1. Zero means the sender is neither a flag nor a name, and the call
    // then ends with nothing changed.
    int slot = 0;
    for (int k = 0; k < Languages_Per_Page; ++k) {
        if (Sender == I_L.at(k) || Sender == L_L.at(k))
            slot = k + 1;
    }
    const qsizetype entry = languageEntryIndex(Show_Page, slot);
    // The index is checked against the list, so a slot beyond the last file does nothing.
    if (slot == 0 || entry < 0 || entry >= SL_Languages.size())
        return;
    const QString chosen = languageNameOf(SL_Languages.at(entry));
    // Declining leaves the table, Language_In_Use and the window as they were.
    if (!m_messages.confirm(this, languageChangeQuestion(m_state.Text_Table, Language_In_Use, chosen)))
        return;

    // The table takes the new language now, while Cur_Language keeps naming
    // the remembered one until OK. A file deleted meanwhile gives English, and
    // the window then names English as the language in use.
    QString loaded = chosen;
    // loaded is passed so that it comes back naming the language actually loaded.
    Select_Lang(m_state.Text_Table, m_state.Language_Folder, loaded);
    Language_In_Use = loaded;

    if (m_changeLanguage)
        m_changeLanguage(); // runs Set_Lang of this window too
    else
        Set_Lang();
}

void TFSoftOptions::Update_CheckBox()
{
    // CB_Update needs the internet box ticked. The check button needs CB_Update usable and ticked,
    // and no check running. With the internet box clear, both are disabled whatever CB_Update
    // holds.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked() && !m_checkRunning);
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    // A second click while a check is running does nothing.
    if (m_checkRunning)
        return;
    m_checkRunning = true;
    // Clearing the result first hides any earlier answer while the new check runs.
    m_checkResult.reset();
    showCheckResult();
    Update_CheckBox();

    // The window is held by a QPointer and the showing number is copied. An answer that arrives
    // after the window is destroyed, or after it was closed and shown again (m_showing 3 at the
    // click, 4 now), is dropped.
    auto answered = [window = QPointer<TFSoftOptions>(this), showing = m_showing](bool newer) {
        if (!window || window->m_showing != showing)
            return;
        window->m_checkRunning = false;
        window->m_checkResult = newer;
        window->showCheckResult();
        window->Update_CheckBox();
    };
    if (m_versionCheck)
        m_versionCheck->checkForNewerVersion(answered);
    else
        answered(false);
}

void TFSoftOptions::showCheckResult()
{
    if (!m_checkResult) {
        LL_Check_Update->hide();
        LL_Check_Update->clear();
        return;
    }
    const TextTable& texts = m_state.Text_Table;
    if (*m_checkResult) {
        // The text format is set on every call, so the rich-text link and the plain message never
        // mix. The address and text are HTML-escaped.
        LL_Check_Update->setTextFormat(Qt::RichText);
        LL_Check_Update->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(makerDownloadPageUrl().toString().toHtmlEscaped(), texts.text(314).toHtmlEscaped()));
        LL_Check_Update->setAccessibleName(texts.text(314));
    } else {
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(texts.text(315));
        LL_Check_Update->setAccessibleName(texts.text(315));
    }
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& Link)
{
    // Opens the address from the activated link, which in this label can only be the download
    // page.
    QDesktopServices::openUrl(QUrl(Link));
}

void TFSoftOptions::Btn_OKClick()
{
    m_state.Cur_Language = Language_In_Use;
    m_state.enable_internet = CB_En_Con->isChecked();
    // Kept as ticked even while the box cannot be used.
    m_state.enable_update = CB_Update->isChecked();
    m_state.enable_jump_field_tables = CB_Soft_Set_Jump_Table->isChecked();
    m_state.Double_Click_Auto_Size = CB_DoubleClick_Auto_Size->isChecked();
    // The main window saves the settings and runs or stops its update timer
    // from these two options once this window has returned OK.
    accept();
}

void TFSoftOptions::FormShow()
{
    // Raising the showing number first makes any check still running from the previous showing
    // drop its answer. The running flag and result are cleared so the check button is usable
    // again.
    ++m_showing;
    m_checkRunning = false;
    m_checkResult.reset();

    Language_In_Use = m_state.Cur_Language;
    Create_Lang_List();
    showCheckResult();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(m_state.enable_internet);
    CB_Update->setChecked(m_state.enable_update);
    CB_Soft_Set_Jump_Table->setChecked(m_state.enable_jump_field_tables);
    CB_DoubleClick_Auto_Size->setChecked(m_state.Double_Click_Auto_Size);
    // Called explicitly because setChecked emits toggled only when a value changes; with no
    // change, the enabling would not otherwise be recomputed.
    Update_CheckBox();
}

void TFSoftOptions::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* picture = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside one of the flag labels counts. qobject_cast gives null
        // for watched objects that are not labels.
        if (picture && I_L.contains(picture) && mouse->button() == Qt::LeftButton &&
            picture->rect().contains(mouse->position().toPoint())) {
            LangClick(picture);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
