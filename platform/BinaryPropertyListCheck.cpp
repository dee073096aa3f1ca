#include "platform/BinaryPropertyListCheck.h"

#include <cstdint>
#include <vector>

namespace {

constexpr qint64 kHeaderBytes = 8;   // "bplist00"
constexpr qint64 kTrailerBytes = 32;

// Object markers: the high nibble is the type, the low one a size or count.
enum Type : unsigned {
  kSimple = 0x0,  // 0x08 false, 0x09 true
  kInteger = 0x1,
  kReal = 0x2,
  kDate = 0x3,
  kData = 0x4,
  kAscii = 0x5,
  kUtf16 = 0x6,
  kUid = 0x8,
  kArray = 0xA,
  kDict = 0xD,
};

class Graph {
 public:
  explicit Graph(const QByteArray& data)
      : bytes_(reinterpret_cast<const unsigned char*>(data.constData())), size_(data.size()) {}

  QString readTrailer() {
    if (size_ < kHeaderBytes + kTrailerBytes || !QByteArray::fromRawData(reinterpret_cast<const char*>(bytes_), 8).startsWith("bplist00"))
      return QStringLiteral("not a binary property list");
    const qint64 t = size_ - kTrailerBytes;
    offsetSize_ = bytes_[t + 6];
    refSize_ = bytes_[t + 7];
    const quint64 count = number(t + 8, 8);
    const quint64 top = number(t + 16, 8);
    const quint64 table = number(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return QStringLiteral("bad trailer sizes");
    if (table < static_cast<quint64>(kHeaderBytes) || table > static_cast<quint64>(t)) return QStringLiteral("bad offset table");
    if (count == 0 || count > (static_cast<quint64>(t) - table) / offsetSize_) return QStringLiteral("bad object count");
    if (top >= count) return QStringLiteral("bad top object");
    objectCount_ = count;
    top_ = top;
    table_ = static_cast<qint64>(table);
    return {};
  }

  QString walk(BinaryPropertyListCheck::Limits limits) {
    // Each object's own bytes are checked once; the tree walk only follows references.
    checked_.assign(static_cast<size_t>(objectCount_), 0);
    struct Visit {
      quint64 object;
      int depth;
    };
    std::vector<Visit> stack{{top_, 0}};
    qint64 nodes = 1;
    while (!stack.empty()) {
      const Visit v = stack.back();
      stack.pop_back();
      if (v.depth > limits.maxDepth) return QStringLiteral("nesting deeper than %1").arg(limits.maxDepth);
      Object o;
      if (QString problem = object(v.object, &o); !problem.isEmpty()) return problem;
      const qint64 refs = o.type == kDict ? 2 * o.count : (o.type == kArray ? o.count : 0);
      if (refs > limits.maxNodes - nodes) return QStringLiteral("more than %1 values").arg(limits.maxNodes);
      nodes += refs;
      for (qint64 i = 0; i < refs; ++i) stack.push_back({number(o.start + i * refSize_, refSize_), v.depth + 1});
    }
    return {};
  }

 private:
  struct Object {
    unsigned type = 0;
    qint64 count = 0;  // entries of an array or dictionary
    qint64 start = 0;  // where its references begin
  };

  quint64 number(qint64 at, int bytes) const {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | bytes_[at + i];
    return v;
  }

  // Reads the object's marker and length, checks that its contents lie inside the
  // object area, and on its first visit checks the contents themselves.
  QString object(quint64 index, Object* out) {
    qint64 at = offsetOf(index);
    if (at < 0) return QStringLiteral("reference to no object");
    const unsigned marker = bytes_[at++];
    const unsigned type = marker >> 4;
    const unsigned info = marker & 0xF;
    qint64 length = info;
    auto extendedLength = [&]() -> bool {
      if (info != 0xF) return true;
      if (at >= table_ || (bytes_[at] >> 4) != kInteger || (bytes_[at] & 0xF) > 3) return false;
      const int n = 1 << (bytes_[at] & 0xF);
      if (at + 1 + n > table_) return false;
      const quint64 v = number(at + 1, n);
      if (v > static_cast<quint64>(table_)) return false;  // longer than the whole file
      length = static_cast<qint64>(v);
      at += 1 + n;
      return true;
    };

    qint64 bytes = 0;
    switch (type) {
      case kSimple:
        if (marker != 0x08 && marker != 0x09) return QStringLiteral("unsupported object 0x%1").arg(marker, 2, 16, QLatin1Char('0'));
        break;
      case kInteger:
        if (info > 4) return QStringLiteral("bad integer");
        bytes = qint64(1) << info;
        break;
      case kReal:
        if (info != 2 && info != 3) return QStringLiteral("bad real");
        bytes = qint64(1) << info;
        break;
      case kDate:
        if (info != 3) return QStringLiteral("bad date");
        bytes = 8;
        break;
      case kUid:
        bytes = info + 1;
        break;
      case kData:
      case kAscii:
      case kUtf16:
      case kArray:
      case kDict:
        if (!extendedLength()) return QStringLiteral("bad length");
        bytes = type == kUtf16 ? 2 * length : type == kArray ? length * refSize_ : type == kDict ? 2 * length * refSize_ : length;
        break;
      default:
        return QStringLiteral("unsupported object 0x%1").arg(marker, 2, 16, QLatin1Char('0'));
    }
    if (bytes > table_ - at) return QStringLiteral("object runs past the object area");

    out->type = type;
    out->count = (type == kArray || type == kDict) ? length : 0;
    out->start = at;
    if (checked_[index]) return {};
    checked_[index] = 1;
    if (type == kAscii || type == kUtf16) {
      // libplist asserts that a string's length matches its C length.
      for (qint64 i = 0; i < bytes; i += type == kUtf16 ? 2 : 1) {
        if (bytes_[at + i] == 0 && (type == kAscii || bytes_[at + i + 1] == 0)) return QStringLiteral("a string holds a NUL character");
      }
    }
    if (type == kDict) {
      for (qint64 i = 0; i < length; ++i) {
        const quint64 key = number(at + i * refSize_, refSize_);
        if (!isString(key)) return QStringLiteral("a dictionary key that is no string");
      }
    }
    return {};
  }

  // Where the object starts; -1 for an index past the table or an offset outside
  // the object area.
  qint64 offsetOf(quint64 index) const {
    if (index >= objectCount_) return -1;
    const quint64 offset = number(table_ + static_cast<qint64>(index) * offsetSize_, offsetSize_);
    if (offset < static_cast<quint64>(kHeaderBytes) || offset >= static_cast<quint64>(table_)) return -1;
    return static_cast<qint64>(offset);
  }

  bool isString(quint64 index) const {
    const qint64 at = offsetOf(index);
    const unsigned type = at < 0 ? 0 : bytes_[at] >> 4;
    return type == kAscii || type == kUtf16;
  }

  const unsigned char* bytes_;
  qint64 size_;
  int offsetSize_ = 0;
  int refSize_ = 0;
  quint64 objectCount_ = 0;
  quint64 top_ = 0;
  qint64 table_ = 0;
  std::vector<uint8_t> checked_;
};

}  // namespace

QString BinaryPropertyListCheck::problemIn(const QByteArray& data, Limits limits) {
  Graph graph(data);
  QString problem = graph.readTrailer();
  if (problem.isEmpty()) problem = graph.walk(limits);
  return problem;
}
