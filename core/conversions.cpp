#include "conversions.h"
#include "deviceimage.h"
#include "sharedstate.h"
#include "valueranges.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>

#include <cmath>
#include <cstring>

namespace {

std::array<double, Q_TABLE_SIZE> makeQTable()
{
    std::array<double, Q_TABLE_SIZE> t{};
    for (int i = 0; i < Q_TABLE_SIZE; ++i) {
        const double p = std::pow(2.0, 0.05 + 0.01 * i);
        t[size_t(i)] = std::round(std::sqrt(p) / (p - 1.0) * 1000.0) / 1000.0;
    }
    return t;
}

QTextCodec *gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

// x scaled so that one digit more than wanted is left of the point: drop the
// rest, then round half up on that digit.
double roundOnLastDigit(double scaled)
{
    double a = std::trunc(scaled);
    const double r = std::fmod(a, 10.0);
    a -= r;
    if (r >= 5.0)
        a += 10.0;
    return a;
}

// Integer conversion that saturates instead of overflowing.
int toIntTrunc(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

} // namespace

const std::array<double, Q_TABLE_SIZE> g_QTable = makeQTable();

// About 1/24 octave, three significant digits (whole Hz above 10 kHz).
const double g_FreqTable[FREQ_TABLE_SIZE] = {
    19.7, 20.3, 20.9, 21.5, 22.1, 22.7, 23.4, 24.1,
    24.8, 25.5, 26.3, 27, 27.8, 28.6, 29.5, 30.3,
    31.2, 32.2, 33.1, 34.1, 35.1, 36.1, 37.2, 38.3,
    39.4, 40.6, 41.7, 43, 44.2, 45.5, 46.8, 48.2,
    49.6, 51.1, 52.6, 54.1, 55.7, 57.3, 59, 60.7,
    62.5, 64.3, 66.2, 68.1, 70.1, 72.2, 74.3, 76.5,
    78.7, 81, 83.4, 85.9, 88.4, 91, 93.7, 96.4,
    99.3, 102, 105, 108, 112, 115, 118, 122,
    125, 129, 133, 137, 141, 145, 149, 153,
    158, 163, 167, 172, 177, 182, 188, 193,
    199, 205, 211, 217, 223, 230, 236, 243,
    250, 258, 265, 273, 281, 289, 297, 306,
    315, 324, 334, 344, 354, 364, 375, 386,
    397, 409, 420, 433, 445, 459, 472, 486,
    500, 515, 530, 545, 561, 578, 595, 612,
    630, 648, 667, 687, 707, 728, 749, 771,
    794, 817, 841, 866, 891, 917, 944, 972,
    1000, 1030, 1060, 1090, 1120, 1160, 1190, 1220,
    1260, 1300, 1330, 1370, 1410, 1460, 1500, 1540,
    1590, 1630, 1680, 1730, 1780, 1830, 1890, 1940,
    2000, 2060, 2120, 2180, 2250, 2310, 2380, 2450,
    2520, 2590, 2670, 2750, 2820, 2910, 2990, 3080,
    3170, 3260, 3350, 3450, 3550, 3650, 3760, 3870,
    3980, 4090, 4210, 4330, 4460, 4590, 4720, 4860,
    5000, 5150, 5300, 5460, 5620, 5790, 5960, 6130,
    6320, 6500, 6700, 6890, 7100, 7310, 7530, 7750,
    7980, 8220, 8460, 8710, 8970, 9230, 9510, 9790,
    10079, 10374, 10678, 10991, 11313, 11645, 11986, 12337,
    12699, 13071, 13454, 13848, 14254, 14672, 15102, 15544,
    16000, 16468, 16951, 17448, 17959, 18486, 19027, 19585,
    20000,
};

const int g_FreqList[FREQ_LIST_SIZE] = {
    20, 23, 27, 32, 37, 42, 50, 55, 63, 71, 76, 80, 90, 100, 125, 140, 160, 180,
    200, 250, 289, 315, 375, 400, 450, 500, 550, 630, 710, 800, 900, 1000, 1250, 1600,
    2000, 2250, 2500, 3000, 3150, 3500, 4000, 4500, 5000, 5500, 6300, 7100, 8000, 9000,
    10000, 12500, 13500, 16000, 18000, 20000,
};

// The EQ graph spans the band gains' range from top to bottom and the band
// frequencies' three decades from left to right.
constexpr double kGraphTopDB = EQ_GAIN_DB_MAX;
constexpr double kGraphSpanDB = EQ_GAIN_DB_MAX - EQ_GAIN_DB_MIN;
constexpr double kGraphLowHz = EQ_FREQ_RANGE.min;

double GainRawToDB(double raw)
{
    return (raw - EQ_GAIN_FLAT) / double(GAIN_STEPS_PER_DB);
}

int DBToPixelY(double dB, int height)
{
    return toIntTrunc(double(height) / kGraphSpanDB * (kGraphTopDB - dB) + 0.5);
}

float DBToPixelYF(double dB, int height)
{
    return float(double(height) / kGraphSpanDB * (kGraphTopDB - dB));
}

// The whole-pixel form truncates the double value, not the float one.
static double freqToPixel(double freq, int width)
{
    return std::log10(freq / kGraphLowHz) * double(width / 3);
}

int FreqToPixelX(double freq, int width)
{
    return toIntTrunc(freqToPixel(freq, width));
}

float FreqToPixelXF(double freq, int width)
{
    return float(freqToPixel(freq, width));
}

int PixelYToDB(double y, int height)
{
    if (height == 0)
        return 0;
    const double v = kGraphTopDB - y * kGraphSpanDB / double(height);
    return v > 0 ? toIntTrunc(v + 0.5) : toIntTrunc(v - 0.5);
}

int PixelXToFreq(double x, int width)
{
    const int decade = width / 3;
    if (decade == 0)
        return EQ_FREQ_RANGE.min;
    const double f = kGraphLowHz * std::pow(10.0, x / double(decade));
    if (f > EQ_FREQ_RANGE.max)
        return EQ_FREQ_RANGE.max;
    if (f < EQ_FREQ_RANGE.min)
        return EQ_FREQ_RANGE.min;
    return int(f);
}

int QToBWIndex(double q)
{
    if (q >= g_QTable[0])
        return 0;
    for (int i = 1; i < Q_TABLE_SIZE - 1; ++i)
        if (g_QTable[size_t(i)] <= q)
            return i;
    return Q_TABLE_SIZE - 1;
}

double BWIndexToQ(int index)
{
    if (index < 0)
        index = 0;
    if (index >= Q_TABLE_SIZE)
        index = Q_TABLE_SIZE - 1;
    return g_QTable[size_t(index)];
}

int FreqToTableIndex(double freq)
{
    if (!(freq > g_FreqTable[0]))
        return 0;
    if (freq > g_FreqTable[FREQ_TABLE_SIZE - 1])
        return FREQ_TABLE_SIZE - 1;
    for (int i = 1; i < FREQ_TABLE_SIZE; ++i) {
        if (freq <= g_FreqTable[i]) {
            const double below = freq - g_FreqTable[i - 1];
            const double above = g_FreqTable[i] - freq;
            return above <= below ? i : i - 1;
        }
    }
    return FREQ_TABLE_SIZE - 1;
}

// Delays are worked in whole numbers: the products of the unit texts land
// on halves (raw 600 is 432.5 cm), where floating point would round either
// way depending on the order of the factors.
namespace {

constexpr int kDelayMax = DELAY_RANGE.max;     // 20 ms
constexpr qint64 kInchNum = 32808 * 12;   // 3.2808 ft per metre, 12 in per ft
constexpr qint64 kInchDen = 10000;

qint64 samplesPerMs()
{
    return qRound64(1.0 / g_SampleTime);
}

// Speed of sound in tenths of a metre per second.
qint64 speedTenths()
{
    return 3310 + 6 * (qint64(g_TempValue) - 50);
}

qint64 roundOnLastDigit(qint64 a)
{
    const qint64 r = a % 10;
    return a - r + (r >= 5 ? 10 : 0);
}

} // namespace

double DelayRawToUnit(int raw, int unit)
{
    const qint64 n = raw;
    const qint64 perMs = samplesPerMs();
    switch (unit) {
    case DELAY_UNIT_MS:
        if (raw == kDelayMax)
            return 20.0;
        // tenths of a microsecond: n / perMs * 10^4
        return double(roundOnLastDigit(n * 10000 / perMs)) / 1e4;
    case DELAY_UNIT_CM:
        // tenths of a centimetre: speed/10 m/s * n/perMs ms * 10^-3 * 100 * 10
        return double(roundOnLastDigit(speedTenths() * n / (10 * perMs))) / 10.0;
    case DELAY_UNIT_INCH: {
        // tenths of an inch: speed/10 m/s * n/perMs ms * 10^-3 * inches per metre * 10
        const qint64 den = perMs * 1000 * kInchDen;
        qint64 num = speedTenths() * n * kInchNum;
        if (raw == kDelayMax)
            num += den * 5;   // the full delay shows half an inch more
        return double(roundOnLastDigit(num / den)) / 10.0;
    }
    default:
        return 0.0;
    }
}

int DelayUnitToRaw(double value, int unit)
{
    const double speed = double(speedTenths()) / 10.0;   // m/s
    const double fullMs = 20.0;
    double ms;
    switch (unit) {
    case DELAY_UNIT_MS:
        ms = value < 0 ? 0 : value;
        break;
    case DELAY_UNIT_CM: {
        const double metres = qBound(0.0, value / 100.0, speed / 1000.0 * fullMs);
        ms = metres * 1000.0 / speed;
        break;
    }
    case DELAY_UNIT_INCH: {
        const double perMetre = double(kInchNum) / double(kInchDen);
        const double inches = qBound(0.0, value, speed / 1000.0 * fullMs * perMetre);
        ms = inches / perMetre * 1000.0 / speed;
        break;
    }
    default:
        return 0;
    }
    if (!(ms < fullMs))
        return kDelayMax;
    return int(ms / g_SampleTime + 0.5);
}

double DelayToUnit(int ch, int unit)
{
    if (ch < 0 || ch >= OUTPUT_COUNT)
        return 0.0;
    int raw;
    {
        const SharedStateLock lock;
        raw = g_CurGroup.output[ch].delay;
    }
    return DelayRawToUnit(raw, unit);
}

double RoundToDecimals(double x, int n)
{
    const int k = (n > 0 ? n : 0) + 1;
    const double scale = std::pow(10.0, k);
    return roundOnLastDigit(x * scale) / scale;
}

double TextToDouble(const QString &text, bool *ok)
{
    // Nothing is dropped to make a number: "1e3" or "0x10" is none, where
    // dropping the letters would read a number nobody typed.
    QString number;
    number.reserve(text.size());
    bool digits = false;
    bool separator = false;
    bool valid = true;
    for (int i = 0; i < text.size() && valid; ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= '0' && c <= '9') {
            digits = true;
            number.append(QChar(c));
        } else if (c == '-' && i == 0) {
            number.append(QChar(c));
        } else if ((c == '.' || c == ',') && !separator) {
            // The decimal comma of many users' habits is the point.
            separator = true;
            number.append(QLatin1Char('.'));
        } else {
            valid = false;
        }
    }
    bool read = false;
    const double v = valid && digits ? QLocale::c().toDouble(number, &read) : 0.0;
    if (ok)
        *ok = read;
    return read ? v : 0.0;
}

bool IsNaN(double x)
{
    return std::isnan(x);
}

bool IsInf(double x)
{
    return std::isinf(x);
}

bool DirExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

bool IsRegularFile(const QString &path)
{
    // QFileInfo follows links; FIFOs, sockets and devices are no "file" to it.
    return QFileInfo(path).isFile();
}

// The toolkit's GBK decoder drops a lead byte left without its second byte;
// a name cut inside a character shows the replacement character instead.
static QString decodeGBK(const char *bytes, int n)
{
    bool cut = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(bytes[i]);
        // A lead byte takes the next byte with it; every lead byte is also a
        // valid second byte, so the pairing cannot drift.
        if (b >= 0x81 && b <= 0xFE) {
            cut = i + 1 == n;
            ++i;
        }
    }
    QString text = gbk()->toUnicode(bytes, cut ? n - 1 : n);
    if (cut)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

QString BufToQString(const uint8_t *bytes, int length)
{
    if (!bytes || length <= 0)
        return QString();
    int n = 0;
    while (n < length - 1 && bytes[n] != 0)
        ++n;
    return decodeGBK(reinterpret_cast<const char *>(bytes), n).trimmed();
}

QByteArray QStringToGBK(const QString &text)
{
    return gbk()->fromUnicode(text);
}

bool QStringToGBKBuf(uint8_t *buffer, int size, const QString &text)
{
    const QByteArray bytes = QStringToGBK(text);
    if (!buffer || bytes.size() >= size)
        return false;
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    std::memset(buffer + bytes.size(), 0, size_t(size - bytes.size()));
    return true;
}

QString TruncateToGBKLen(const QString &text, int n)
{
    const QByteArray bytes = QStringToGBK(text);
    if (bytes.size() <= n)
        return text;
    const int kept = n < 0 ? 0 : n;
    return decodeGBK(bytes.constData(), kept);
}

void CopyOutChannel(int from, int to)
{
    if (from < 0 || from >= OUTPUT_COUNT || to < 0 || to >= OUTPUT_COUNT || from == to)
        return;
    const SharedStateLock lock;
    const OutputData &src = g_CurGroup.output[from];
    OutputData &dst = g_CurGroup.output[to];
    std::memcpy(dst.bands, src.bands, sizeof dst.bands);
    dst.mute = src.mute;
    dst.phase = src.phase;
    dst.gain = src.gain;
    dst.crossover = src.crossover;
}

static int partnerOf(int type)
{
    for (const auto &row : g_LRTypePair) {
        if (row[0] == type)
            return row[1];
        if (row[1] == type)
            return row[0];
    }
    return -1;
}

static bool isRightType(int type)
{
    for (const auto &row : g_LRTypePair)
        if (row[1] == type)
            return true;
    return false;
}

static int pairRowOf(int type)
{
    for (int r = 0; r < g_LRTypePair.size(); ++r)
        if (g_LRTypePair[r][0] == type || g_LRTypePair[r][1] == type)
            return r;
    return -1;
}

bool FindLRPairs()
{
    const SharedStateLock lock;
    for (auto &p : g_LRPair)
        p.used = 0;
    const uint8_t *types = g_SysData.speaker_type;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const int partner = partnerOf(types[i]);
        if (partner < 0)
            continue;
        for (int j = i + 1; j < OUTPUT_COUNT; ++j) {
            if (types[j] != partner)
                continue;
            for (auto &p : g_LRPair) {
                if (!p.used) {
                    p = { i, j, 1 };
                    break;
                }
            }
            break;
        }
    }
    bool any = false;
    for (auto &p : g_LRPair) {
        if (!p.used)
            continue;
        any = true;
        if (isRightType(types[p.left]))
            std::swap(p.left, p.right);
    }
    return any;
}

bool HasLRPartners()
{
    const SharedStateLock lock;
    if (!HasSpeakerType())
        return false;
    const uint8_t *types = g_SysData.speaker_type;
    for (int i = 0; i < OUTPUT_COUNT; ++i) {
        const int row = pairRowOf(types[i]);
        if (row < 0)
            continue;
        for (int j = i + 1; j < OUTPUT_COUNT; ++j)
            if (pairRowOf(types[j]) == row)
                return true;
    }
    return false;
}
