#pragma once

// Conversions between raw device units and what the screens show or draw,
// the EQ frequency and Q tables, GBK name buffers, channel copy and
// left/right pairing, and the checks of folders and files the user picks.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

constexpr int Q_TABLE_SIZE = 296;
constexpr int FREQ_TABLE_SIZE = 241;
constexpr int FREQ_LIST_SIZE = 54;

extern const std::array<double, Q_TABLE_SIZE> g_QTable;   // computed at start-up
extern const double g_FreqTable[FREQ_TABLE_SIZE];
extern const int g_FreqList[FREQ_LIST_SIZE];

double GainRawToDB(double raw);
int DBToPixelY(double dB, int height);
float DBToPixelYF(double dB, int height);
int FreqToPixelX(double freq, int width);
float FreqToPixelXF(double freq, int width);
int PixelYToDB(double y, int height);
int PixelXToFreq(double x, int width);
int QToBWIndex(double q);
double BWIndexToQ(int index);          // index clamped to 0..295
int FreqToTableIndex(double freq);
// Delays: raw 0..960 in steps of 1/48 ms; unit is a DelayUnit (4 ms,
// 5 cm, 6 inches), any other unit gives 0. Every delay text of the program
// goes through these two.
double DelayToUnit(int ch, int unit);
double DelayRawToUnit(int raw, int unit);
int DelayUnitToRaw(double value, int unit);   // 0..960
double RoundToDecimals(double x, int n);
// The whole text read as one number: an optional leading minus, digits and
// at most one separator, a point or a comma (which counts as the point).
// 0 when the text is no such number, and then ok (if given) is false.
double TextToDouble(const QString &text, bool *ok = nullptr);
bool IsNaN(double x);
bool IsInf(double x);
bool DirExists(const QString &path);
// A regular file, or a link to one. Files the user picks are checked with it
// before they are opened: a FIFO would block the open, a device would be
// read for ever, and a folder is no file.
bool IsRegularFile(const QString &path);

// Device and preset names are GBK bytes on the wire and in files.
QString BufToQString(const uint8_t *bytes, int length);
QByteArray QStringToGBK(const QString &text);
bool QStringToGBKBuf(uint8_t *buffer, int size, const QString &text);
QString TruncateToGBKLen(const QString &text, int n);

void CopyOutChannel(int from, int to);
bool FindLRPairs();
bool HasLRPartners();
