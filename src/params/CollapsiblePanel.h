#pragma once

#include <QWidget>

class QToolButton;

// A panel with a header that collapses or expands its body. Its height is
// always just what its header and (when expanded) its body need, so panels
// stacked in a layout move up and down as their neighbours open and close.
// The header is a button: it takes the keyboard focus, and Space or a click
// toggles the panel; screen readers hear its title and whether it is open.
class CollapsiblePanel : public QWidget
{
    Q_OBJECT

public:
    explicit CollapsiblePanel(const QString& objectName, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Where the caller puts the panel's rows (give it a layout).
    QWidget* body() const { return m_body; }
    QToolButton* header() const { return m_header; }

    bool isExpanded() const;
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QToolButton* m_header = nullptr;
    QWidget* m_body = nullptr;
};
