#include "platform/backends/terminal/key_decoder.h"

#include <optional>

#include "platform/keys/pc_keys.h"

namespace zodaruv {
namespace {

// Longest parameter string kept; longer sequences are consumed and dropped.
constexpr std::size_t kMaxParams = 16;

// Modifier bits as xterm numbers them (its parameter is 1 + these).
enum : int { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

// As the BIOS decides: Alt over Ctrl over Shift.
Key Scan(PcKey key, int mods) { return ScanKey(PcScanCode(key, mods & kShift, mods & kCtrl, mods & (kAlt | kMeta))); }

// "1;5" -> {1, 5}; empty fields are absent. Private forms ("?..") fail.
std::optional<std::vector<int>> Numbers(std::string_view params) {
  std::vector<int> numbers;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 9999) return std::nullopt;
    } else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    } else {
      return std::nullopt;
    }
  }
  if (!params.empty()) numbers.push_back(value);
  return numbers;
}

// xterm's modifier parameter; absent means none.
std::optional<int> Modifiers(int param) {
  if (param < 0) return 0;
  if (param < 1 || param > 16) return std::nullopt;
  return param - 1;
}

std::optional<PcKey> LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A': return PcKey::kUp;
    case 'B': return PcKey::kDown;
    case 'C': return PcKey::kRight;
    case 'D': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
    default: return std::nullopt;
  }
}

struct TildeKey {
  int number;
  PcKey key;
  int mods;
};

// CSI n ~ of xterm, the VT220 and the Linux console, and rxvt's 7 and 8 for
// Home and End; 25 to 34 are Shift+F3 to F10 on the Linux console and rxvt.
constexpr TildeKey kTildeKeys[] = {
    {1, PcKey::kHome, 0},     {2, PcKey::kIns, 0},      {3, PcKey::kDel, 0},      {4, PcKey::kEnd, 0},
    {5, PcKey::kPgUp, 0},     {6, PcKey::kPgDn, 0},     {7, PcKey::kHome, 0},     {8, PcKey::kEnd, 0},
    {11, PcKey::kF1, 0},      {12, PcKey::kF2, 0},      {13, PcKey::kF3, 0},      {14, PcKey::kF4, 0},
    {15, PcKey::kF5, 0},      {17, PcKey::kF6, 0},      {18, PcKey::kF7, 0},      {19, PcKey::kF8, 0},
    {20, PcKey::kF9, 0},      {21, PcKey::kF10, 0},     {23, PcKey::kF11, 0},     {24, PcKey::kF12, 0},
    {25, PcKey::kF3, kShift}, {26, PcKey::kF4, kShift}, {28, PcKey::kF5, kShift}, {29, PcKey::kF6, kShift},
    {31, PcKey::kF7, kShift}, {32, PcKey::kF8, kShift}, {33, PcKey::kF9, kShift}, {34, PcKey::kF10, kShift},
};

std::optional<Key> DecodeCsi(std::string_view params, char final_byte, int mods) {
  auto numbers = Numbers(params);
  if (!numbers || numbers->size() > 2) return std::nullopt;
  const int first = numbers->empty() ? -1 : (*numbers)[0];
  auto extra = Modifiers(numbers->size() == 2 ? (*numbers)[1] : -1);
  if (!extra) return std::nullopt;
  mods |= *extra;

  if (final_byte == 'Z') return ScanKey(kShiftTabScan);
  if (auto key = LetterKey(final_byte)) {
    if (first > 1) return std::nullopt;
    return Scan(*key, mods);
  }
  // rxvt: Shift with the arrows.
  if (final_byte >= 'a' && final_byte <= 'd' && numbers->empty())
    return Scan(*LetterKey(static_cast<char>(final_byte - 'a' + 'A')), mods | kShift);
  int suffix_mods = 0;
  switch (final_byte) {
    case '~': break;
    case '$': suffix_mods = kShift; break;  // rxvt
    case '^': suffix_mods = kCtrl; break;   // rxvt
    case '@': suffix_mods = kCtrl | kShift; break;
    default: return std::nullopt;
  }
  for (const TildeKey& t : kTildeKeys)
    if (t.number == first) return Scan(t.key, mods | suffix_mods | t.mods);
  return std::nullopt;
}

std::optional<Key> DecodeSs3(std::string_view params, char final_byte, int mods) {
  auto numbers = Numbers(params);
  if (!numbers || numbers->size() > 2) return std::nullopt;
  // Old forms put the modifier alone (ESC O 5 P), newer ones after a 1.
  const int modifier = numbers->empty() ? -1 : numbers->back();
  if (numbers->size() == 2 && (*numbers)[0] > 1) return std::nullopt;
  auto extra = Modifiers(modifier);
  if (!extra) return std::nullopt;
  mods |= *extra;

  if (auto key = LetterKey(final_byte)) return Scan(*key, mods);
  // rxvt: Ctrl with the arrows.
  if (final_byte >= 'a' && final_byte <= 'd')
    return Scan(*LetterKey(static_cast<char>(final_byte - 'a' + 'A')), mods | kCtrl);
  // The keypad in application mode types its characters.
  if (final_byte >= 'p' && final_byte <= 'y') return CharKey(static_cast<std::uint8_t>('0' + final_byte - 'p'));
  static constexpr std::string_view kKeypad = "j*k+l,m-n.o/M\rX=";
  for (std::size_t i = 0; i < kKeypad.size(); i += 2)
    if (kKeypad[i] == final_byte) return CharKey(static_cast<std::uint8_t>(kKeypad[i + 1]));
  return std::nullopt;
}

bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& out) {
  for (char c : bytes) FeedByte(static_cast<std::uint8_t>(c), out);
}

void KeyDecoder::StartSequence(State state, bool alt) {
  state_ = state;
  alt_ = alt;
  params_.clear();
  too_long_ = false;
}

void KeyDecoder::KeepParam(std::uint8_t b) {
  if (params_.size() < kMaxParams)
    params_.push_back(static_cast<char>(b));
  else
    too_long_ = true;
}

void KeyDecoder::FeedByte(std::uint8_t b, std::vector<Key>& out) {
  switch (state_) {
    case State::kGround:
      if (b == kEscChar)
        state_ = State::kEsc;
      else
        out.push_back(CharKey(b));
      return;

    case State::kEsc:
      if (b == '[') return StartSequence(State::kCsi, false);
      if (b == 'O') return StartSequence(State::kSs3, false);
      if (b == kEscChar) {
        state_ = State::kEscEsc;
        return;
      }
      state_ = State::kGround;
      if (auto scan = AltScanCode(b)) {
        out.push_back(ScanKey(*scan));
        return;
      }
      // Esc, then a key Alt does nothing with.
      out.push_back(CharKey(kEscChar));
      return FeedByte(b, out);

    case State::kEscEsc:
      if (b == '[') return StartSequence(State::kCsi, true);
      if (b == 'O') return StartSequence(State::kSs3, true);
      out.push_back(ScanKey(kAltEscScan));
      state_ = State::kGround;
      return FeedByte(b, out);

    case State::kCsi:
      if (b == '[' && params_.empty() && !too_long_) {
        state_ = State::kCsiLinux;
        return;
      }
      // rxvt ends its Shift forms with '$', which is otherwise an intermediate.
      if ((b >= 0x20 && b <= 0x3F && b != '$')) return KeepParam(b);
      if (IsFinalByte(b) || b == '$') return Finish(b, out);
      return BreakOff(b, out);

    case State::kCsiLinux:
      state_ = State::kGround;
      if (b >= 'A' && b <= 'E') {
        out.push_back(Scan(FunctionKey(1 + (b - 'A')), alt_ ? kAlt : 0));
        return;
      }
      if (IsFinalByte(b)) return;
      return FeedByte(b, out);

    case State::kSs3:
      if ((b >= '0' && b <= '9') || b == ';') return KeepParam(b);
      if (IsFinalByte(b)) return Finish(b, out);
      return BreakOff(b, out);
  }
}

void KeyDecoder::BreakOff(std::uint8_t b, std::vector<Key>& out) {
  // A control byte ends a sequence: a bare introducer was Alt with [ or O,
  // typed just before the next key; anything more is dropped.
  SettleBareIntroducer(out);
  state_ = State::kGround;
  FeedByte(b, out);
}

void KeyDecoder::SettleBareIntroducer(std::vector<Key>& out) const {
  if (!params_.empty() || too_long_) return;
  const char introducer = state_ == State::kCsi ? '[' : 'O';
  if (alt_) {
    out.push_back(ScanKey(kAltEscScan));
    out.push_back(CharKey(static_cast<std::uint8_t>(introducer)));
  } else {
    out.push_back(ScanKey(*AltScanCode(static_cast<std::uint8_t>(introducer))));
  }
}

void KeyDecoder::Finish(std::uint8_t final_byte, std::vector<Key>& out) {
  const bool csi = state_ == State::kCsi;
  state_ = State::kGround;
  if (too_long_) return;
  const int mods = alt_ ? kAlt : 0;
  const char f = static_cast<char>(final_byte);
  if (auto key = csi ? DecodeCsi(params_, f, mods) : DecodeSs3(params_, f, mods)) out.push_back(*key);
}

void KeyDecoder::TimeoutElapsed(std::vector<Key>& out) {
  switch (state_) {
    case State::kGround: return;
    case State::kEsc: out.push_back(CharKey(kEscChar)); break;
    case State::kEscEsc: out.push_back(ScanKey(kAltEscScan)); break;
    case State::kCsi:
    case State::kSs3:
      // Nothing after the introducer: it was Alt with [ or O.
      SettleBareIntroducer(out);
      break;
    case State::kCsiLinux: break;
  }
  state_ = State::kGround;
}

}  // namespace zodaruv
