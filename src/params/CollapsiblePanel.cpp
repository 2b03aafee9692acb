/*
 * Builds a collapsible panel from a checkable tool button header above a body widget. The header's
 * checked state is the only record of whether the panel is open; isExpanded and setExpanded read
 * and write it.
 */
#include "params/CollapsiblePanel.h"

#include <QToolButton>
#include <QVBoxLayout>

CollapsiblePanel::CollapsiblePanel(const QString& objectName, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_header = new QToolButton(this);
    m_header->setObjectName(objectName + QStringLiteral("_Header"));
    m_header->setCheckable(true);
    // Starts expanded, so the down arrow and the visible body match the checked state before any
    // toggle.
    m_header->setChecked(true);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setStyleSheet(
        QStringLiteral("QToolButton { background: rgb(232, 229, 212); border: 1px solid rgb(232, 229, 212);"
                       " border-bottom-color: rgb(200, 197, 182); padding: 4px 6px;"
                       " font-weight: bold; color: rgb(70, 70, 70); text-align: left; }"
                       "QToolButton:hover { background: rgb(255, 236, 110); }"
                       "QToolButton:focus { border: 1px solid rgb(70, 110, 190); }"));

    m_body = new QWidget(this);
    m_body->setObjectName(objectName + QStringLiteral("_Body"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);

    // Every change of the checked state, whether by click, Space or setExpanded, runs this
    // handler, which swaps the arrow, shows or hides the body and emits expandedChanged. Setting
    // the current value again emits nothing.
    connect(m_header, &QToolButton::toggled, this, [this](bool expanded) {
        m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        m_body->setVisible(expanded);
        Q_EMIT expandedChanged(expanded);
    });
}

void CollapsiblePanel::setTitle(const QString& title)
{
    m_header->setText(title);
    m_header->setAccessibleName(title);
}

QString CollapsiblePanel::title() const
{
    return m_header->text();
}

bool CollapsiblePanel::isExpanded() const
{
    return m_header->isChecked();
}

void CollapsiblePanel::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
}
