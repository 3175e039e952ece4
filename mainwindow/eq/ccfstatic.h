#pragma once

// The EQ and crossover response graph of the main window, and the pulsing
// marker of its selected item.
//
// The graph holds two EQFilter models: the edit model for the selected
// output and a spare one that computes the other shown outputs' curves.
// Every edit goes into the working image through the edit model and is
// announced with eqChanged().
//
// Painting is cached in layers so that a drag step, a hover or a frame of
// the pulse costs as little as possible: the background (logo, grid,
// scale) is drawn once per geometry; each other output's smoothed curve is
// kept with the record it was computed from and recomputed only when that
// record changes; the selected curve is smoothed again only after the edit
// model changed; the whole picture is composed into one image that paint
// events only copy from. Every change schedules a repaint with update().

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include "deviceimage.h"

class EQFilter;

// The pulsing marker of the graph's selected item.
class Circlewidget : public QWidget
{
    Q_OBJECT

public:
    explicit Circlewidget(QWidget *parent = nullptr);

    void SetAnimating(bool on);
    bool IsAnimating() const { return m_timer.isActive(); }
    void SetText(const QString &text) { m_text = text; }
    QString Text() const { return m_text; }
    void SetTextColor(const QColor &colour) { m_textColour = colour; }
    void SetRingColor(const QColor &colour);
    QColor RingColor() const { return m_ringColour; }
    int Radius() const { return m_radius; }
    int OpacityStep() const { return m_opacityStep; }

signals:
    void clicked();

public slots:
    void nextAnimationFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius = 5;
    int m_opacityStep = 7;   // tenths
    QString m_text;
    QColor m_ringColour = QColor(QStringLiteral("#22e5d2"));
    QColor m_textColour = QColor(QStringLiteral("#031a17"));
    QTimer m_timer;
};

class CCFStatic : public QLabel
{
    Q_OBJECT

public:
    explicit CCFStatic(QWidget *parent = nullptr);
    ~CCFStatic() override;

    // Operations of the main window. rect is the graph's own geometry.
    void SetupGraph(const QRect &rect, int kind, int channel);
    void SelectBand(int item);
    void UpdateCurve(int item);
    void SetGEQMode(bool geq, bool reset);
    void ResetEQ();
    void SetEQBypass(bool restore);
    // The model derives the flat look from the gains themselves, so the
    // window's value only has to agree with it; kept for its call.
    void SetFlatFlag(bool flat);

    void ClearSelection() { m_hoverItem = -1; }
    void SetBandMarkersHidden(bool hidden);
    void SetXoverMarkersHidden(bool hidden);
    bool IsFlat() const;
    void EmitEqChanged(int item);

    // The cardinal spline through points (open path, steps + 1 points per
    // interval, passing through every point).
    static QPainterPath SplinePath(const QPolygonF &points, double tension, int steps);
    // A wide antialiased pen over one long path costs several times as
    // much as over the same path in short pieces (the rasterizer works on
    // the whole outline at once), so curves are stroked piecewise.
    static QVector<QPainterPath> Pieces(const QPainterPath &path);

    // State, for the window and for tests.
    int SelectedItem() const { return m_selectedItem; }
    int HoverItem() const { return m_hoverItem; }
    int Count() const { return m_count; }
    int HighPassItem() const { return m_highPassItem; }
    int LowPassItem() const { return m_lowPassItem; }
    bool IsGEQ() const { return m_geq; }
    bool DragChanged() const { return m_dragChanged; }
    QRect PlotRect() const { return m_plotRect; }
    QRect ClipRect() const { return m_clipRect; }
    const int *GridX() const { return m_gridX; }
    EQFilter *EditModel() const { return m_edit; }
    Circlewidget *PulseMarker() const { return m_pulse; }
    // How many curves were smoothed (selected and grey) since creation: a
    // hover or a frame of the pulse adds none.
    int CurveBuilds() const { return m_curveBuilds; }

    static constexpr int GridCount = 27;

signals:
    void eqChanged(int item, bool updateEQMap);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // One other output's curve and the record it was computed from.
    struct GreyCurve {
        bool valid = false;
        EQBand bands[OUT_BAND_COUNT] = {};
        XoverData crossover = {};
        QPainterPath path;
        QVector<QPainterPath> pieces;
    };

    static void StrokePieces(QPainter &p, const QVector<QPainterPath> &pieces);

    void DrawBackground(QPainter &p);
    // Fill and curves, then markers, value text and handles on top.
    void DrawCurves(QPainter &p);
    void DrawMarkers(QPainter &p);
    void DrawBandMarker(QPainter &p, int item, bool notSelected);

    // The edit model changed: its curve must be smoothed again and the
    // picture composed again.
    void modelChanged();
    void pictureChanged();
    bool refreshGreyCurves();
    void composeFrame();
    void placePulse();
    QString markerText(int item) const;
    const QPixmap &markerSprite(int item);
    QSize frameSize() const;

    int m_selectedItem = -1;
    int m_kind = EQKindOutput;
    int m_gridFreq[GridCount];
    int m_gridX[GridCount] = {};
    EQFilter *m_edit;
    EQFilter *m_spare;
    Circlewidget *m_pulse;
    QRect m_plotRect;
    QRect m_clipRect;
    int m_graphWidth = 0;
    int m_graphHeight = 0;
    QColor m_fillColour = QColor(QStringLiteral("#feb229"));
    QColor m_curveColour = QColor(QStringLiteral("#feb229"));
    QColor m_greyColour = QColor(QStringLiteral("#7e7e7e"));
    QColor m_gridColour = QColor(QStringLiteral("#5f6166"));
    QColor m_scaleColour = QColor(QStringLiteral("#c3c3c3"));
    QColor m_markerColour = QColor(QStringLiteral("#535350"));
    QColor m_markerTextColour = QColor(QStringLiteral("#fff"));
    QColor m_valueColour = QColor(QStringLiteral("#ffffff"));
    QColor m_handleColour = QColor(QStringLiteral("#feb229"));
    QColor m_pulseColour = QColor(QStringLiteral("#feb229"));
    QFont m_markerFont;
    QString m_dbLabels[9];
    QPainterPath m_currentPath;
    QVector<QPainterPath> m_currentPieces;
    int m_hoverItem = -1;
    bool m_dragChanged = false;
    bool m_geq = false;
    bool m_bandMarkersHidden = false;
    bool m_xoverMarkersHidden = false;
    int m_channel = 0;
    int m_count = 0;
    int m_highPassItem = 0;
    int m_lowPassItem = 0;

    static constexpr int EQKindOutput = 4;

    // Caches.
    QPixmap m_logo;
    QImage m_background;
    bool m_backgroundDirty = true;
    GreyCurve m_grey[OUTPUT_COUNT];
    uint8_t m_greyShown[OUTPUT_COUNT] = {};
    int m_greyChannel = -1;
    QImage m_greyLayer;
    bool m_greyLayerDirty = true;
    bool m_greyLayerUsed = false;
    bool m_pathDirty = true;
    QImage m_curveLayer;
    QImage m_frame;
    bool m_frameDirty = true;
    QHash<QString, QPixmap> m_sprites;
    int m_curveBuilds = 0;
};
