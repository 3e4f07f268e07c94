#pragma once
// The elastic containers of the main window (`elMain` and one per page): a container that,
// in child-layout mode 7, moves and stretches its children with its own size, and in mode
// 0 leaves them where they are. A container whose children are arranged by a layout
// leaves them to the layout.
//
// Sizes are designed in twips, as the window's measures are given; Pixels and Twips are
// the one conversion between the two, used everywhere in the window.

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace qv {

// 15 twips to the pixel: 1440 twips an inch on a 96-dot screen.
constexpr int TwipsPerPixel = 15;
int Pixels(double twips);
int Twips(int pixels);
// A rectangle designed in twips (left, top, width, height), in pixels.
QRect TwipsRect(int left, int top, int width, int height);

class ElasticContainer : public QWidget {
    Q_OBJECT
public:
    explicit ElasticContainer(QWidget* parent = nullptr);

    // Setting mode 7 takes the children's present places as the ones to keep in
    // proportion from now on.
    void setChildLayoutMode(int mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void takePlaces();

    int m_mode = 0;
    QHash<QWidget*, QRectF> m_places;   // each child's place as fractions of the container
};

} // namespace qv
