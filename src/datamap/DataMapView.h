#pragma once

#include "datamap/DataMapDrawing.h"

#include <QWidget>

#include <functional>

// One of the converter's two data arrays drawn as a chart of its 1500 bytes,
// 50 to a line: every rule's bytes filled in a colour of its own (a Bit rule
// fills only its bit, bit 7 on the left), bytes that two rules share in red.
// The chart only shows; the window tells it what to show and hears where the
// user clicked.
class DataMapView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Bytes_Per_Line = MapDrawing::Bytes_Per_Line;

    // describe gives the text shown under the pointer for a record (its row,
    // mnemonic, data type and bytes).
    DataMapView(S7ListKind list, QWidget* parent = nullptr);

    void setMap(const DataMap* map);
    void setDescriber(std::function<QString(const DataRecord&)> describe) { m_describe = std::move(describe); }
    // The record drawn with a frame around its bytes (the editor's current
    // row), or -1.
    void setMarkedRecord(int record);

    // The byte under a point of the widget, or -1.
    int byteAt(QPoint point) const;
    // The middle of a byte's cell, for tests and for tool tips.
    QPoint byteCentre(int byte) const;
    // The records whose spans touch a byte, first record first.
    std::vector<const DataRecord*> recordsAt(int byte) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user clicked a byte that a rule takes: the first such record.
    void recordClicked(int record);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry
    {
        int left;
        int top;
        int cell;
    };
    Geometry geometry() const;
    QRect cellRect(int byte) const;

    S7ListKind m_list;
    const DataMap* m_map = nullptr;
    std::function<QString(const DataRecord&)> m_describe;
    int m_marked = -1;
};
