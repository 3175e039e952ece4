#pragma once

// The arithmetic behind the EQ response graph: the magnitude response of one
// channel's bands and crossover on the 241-point frequency grid, the marker
// and Q-handle geometry, and the drag edits that write the working image.
//
// The model only draws: the device runs its own filters and nothing computed
// here is sent. It belongs to the UI thread; every access to g_CurGroup takes
// the SharedStateLock.
//
// Items: bands 0..count-1, then the high-pass item (count) and the low-pass
// item (count + 1). Coordinates are pixels of the graph widget; the plot
// starts at (PlotLeft, PlotTop).

#include "conversions.h"
#include "valueranges.h"

#include <QObject>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <climits>

class EQFilter : public QObject
{
    Q_OBJECT

public:
    enum EQKind { KindInput = 3, KindOutput = 4 };
    // What the hover scan found under the pointer.
    enum HitKind { HitNone, HitBandMarker, HitQHandle, HitCrossover };

    static constexpr int MaxBands = 31;
    static constexpr int MaxItems = MaxBands + 2;
    static constexpr int PointCount = FREQ_TABLE_SIZE;
    static constexpr int PlotLeft = 40;
    static constexpr int PlotTop = 10;
    static constexpr int FlatGain = EQ_GAIN_FLAT;

    explicit EQFilter(QObject *parent = nullptr);

    // Set-up and computation.
    void SetChannel(const QRect &plot, int channel, int kind);
    void Recalc();
    void LoadBands();
    void CalcCurve();
    void CalcPeakBand(int band);
    void CalcHighPass();
    void CalcLowPass();

    // Geometry.
    void CalcBandMarker(int band);
    void CalcQHandles(int band);
    void CalcMarkerRects();
    QString LabelText(int item) const;

    // Whole-channel actions; each leaves the model recomputed.
    void ResetBands();
    void BypassBands(bool restore);
    void SetGEQMode(bool geq, bool reset);

    // Drag edits, with the pointer position in whole pixels.
    void SetDragOffset(int x, int y, int item);
    bool DragBand(int x, int y, int band);
    bool DragQ(int x, int y, int band);
    void SetBandWidthOctaves(int band, double octaves);
    bool DragCrossover(int x, int y, int otherFreq, int item);
    void StoreCrossoverFreq(int item);

    // The graph's mouse handling in model terms.
    // Hover: the item a move over p selects (-1 for none) and what was hit.
    int ItemAt(const QPoint &p, HitKind *hit = nullptr) const;
    // Press: scans p for a Q handle, grabs `item` (the hovered one) and sets
    // the drag offset. A handle hit only counts when `item` is a band. False
    // when p is on no item: nothing is grabbed.
    bool PressAt(const QPoint &p, int item);
    // Move with the button held: one drag step of the grabbed item.
    bool DragTo(const QPoint &p);
    void Release()
    {
        m_draggedItem = -1;
        m_pressItem = -1;
    }

    // State read by the graph.
    int Count() const { return m_count; }
    int HighPassItem() const { return m_highPassItem; }
    int LowPassItem() const { return m_lowPassItem; }
    bool IsBand(int item) const { return item >= 0 && item < m_count; }
    bool IsGEQ() const { return m_geq; }
    // Every band gain is 0 dB (600); kept up to date by every load and edit.
    bool IsFlat() const { return m_flat; }
    int DraggedItem() const { return m_draggedItem; }
    bool LeftHandleHit() const { return m_leftHit; }
    bool RightHandleHit() const { return m_rightHit; }
    int PlotWidth() const { return m_plotWidth; }
    int PlotHeight() const { return m_plotHeight; }
    int ZeroLine() const { return m_zeroLine; }

    const QPolygonF &CurvePolygon() const { return m_curve; }
    const QPolygonF &FillPolygon() const { return m_fill; }
    // Rectangles of an item; empty ones for an index out of range.
    QRectF MarkerRect(int item) const;
    QRectF LabelRect(int item) const;
    QRect LeftHandleRect(int band) const;
    QRect RightHandleRect(int band) const;
    QRectF HighPassMarkerRect() const { return m_highPassRect; }
    QRectF LowPassMarkerRect() const { return m_lowPassRect; }

    // Rows in dB, PointCount values each (point i belongs to g_FreqTable[i]).
    const double *TotalDB() const { return m_totalDB; }
    const double *HighPassDB() const { return m_highPassDB; }
    const double *LowPassDB() const { return m_lowPassDB; }
    const double *BandDB(int band) const;   // nullptr out of range

    // Copies of the shown record (as loaded, widened as signed 16-bit).
    int BandFreq(int band) const { return IsBand(band) ? m_freq[band] : 0; }
    int BandGain(int band) const { return IsBand(band) ? m_gain[band] : 0; }
    int BandWidthIndex(int band) const { return IsBand(band) ? m_bandwidth[band] : 0; }
    int HighPassFreq() const { return m_hpFreq; }
    int LowPassFreq() const { return m_lpFreq; }

private:
    // INT_MIN is no value a copy can hold: a fresh key matches nothing.
    struct RowKey {
        int a = INT_MIN, b = INT_MIN, c = INT_MIN;
        bool operator==(const RowKey &o) const { return a == o.a && b == o.b && c == o.c; }
    };

    void calcCrossover(bool highPass);
    void updateFlat();
    void recalcMarkers();
    int bandPixelX(double freq) const;
    int pressedFreq(int item) const;

    // Geometry.
    QRectF m_markerRects[MaxItems];
    QRect m_leftHandles[MaxBands];
    QRect m_rightHandles[MaxBands];
    QRectF m_highPassRect;
    QRectF m_lowPassRect;
    QRectF m_labelRects[MaxItems];
    QRect m_scratchRect;

    // Curve.
    QPolygonF m_curve;
    QPolygonF m_fill;
    double m_pointY[PointCount] = {};
    double m_pointX[PointCount] = {};
    int m_draggedItem = -1;
    bool m_leftHit = false;
    bool m_rightHit = false;
    bool m_flat = false;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    double m_totalDB[PointCount] = {};
    double m_highPassDB[PointCount] = {};
    double m_lowPassDB[PointCount] = {};
    double m_bandDB[MaxBands][PointCount] = {};

    // Set-up and band copies.
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    int m_kind = 0;
    int m_count = 0;
    bool m_geq = true;
    int m_channel = 0;
    int m_highPassItem = 0;
    int m_lowPassItem = 1;
    int m_zeroLine = 0;
    int m_freq[MaxBands] = {};
    int m_bandwidth[MaxBands] = {};
    int m_gain[MaxBands] = {};
    int m_hpFreq = XOVER_FREQ_RANGE.min;
    int m_hpSlope = XOVER_SLOPE_OFF;
    int m_hpFamily = 0;
    int m_lpFreq = XOVER_FREQ_RANGE.max;
    int m_lpSlope = XOVER_SLOPE_OFF;
    int m_lpFamily = 0;

    // Where the grab happened, so that a purely vertical move keeps the
    // item's frequency instead of re-deriving it from the pixel column.
    int m_pressItem = -1;
    int m_pressX = 0;
    int m_pressFreq = 0;

    // Inputs each row was last computed from; a row is only recomputed
    // when they change.
    RowKey m_bandKey[MaxBands];
    RowKey m_highPassKey;
    RowKey m_lowPassKey;
};
