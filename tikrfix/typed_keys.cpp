#include "tikrfix/typed_keys.h"

namespace tikrfix {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;

bool IsControl(uint8_t c) { return c < 0x20 || c == kDelete; }
bool IsContinuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// The length of the escape sequence at the start of `keys`, which begins
// with Esc.
std::size_t EscapeLength(std::string_view keys) {
  if (keys.size() < 2) return keys.size();
  if (keys[1] == 'O') return keys.size() < 3 ? keys.size() : 3;
  if (keys[1] != '[') return 2;
  // CSI: parameter and intermediate bytes up to a final byte.
  for (std::size_t i = 2; i < keys.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(keys[i]);
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    if (c < 0x20 || c > 0x3F) return i;  // not part of a sequence
  }
  return keys.size();
}

// What the terminal shows for a character of the line: a control key as ^X.
void Show(uint8_t c, std::string* echo) {
  if (IsControl(c) && c != '\t') {
    echo->push_back('^');
    echo->push_back(static_cast<char>(c ^ 0x40));
  } else {
    echo->push_back(static_cast<char>(c));
  }
}

// Takes the last character (all bytes of a UTF-8 one) off the line and
// rubs out what showed it.
void EraseOne(std::string* line, std::string* echo) {
  if (line->empty()) return;
  while (line->size() > 1 && IsContinuation(static_cast<uint8_t>(line->back()))) line->pop_back();
  uint8_t c = static_cast<uint8_t>(line->back());
  line->pop_back();
  int columns = IsControl(c) && c != '\t' ? 2 : 1;
  for (int i = 0; i < columns; ++i) echo->append("\b \b");
}

bool Is(uint8_t key, uint8_t editingKey) { return editingKey != 0 && key == editingKey; }

}  // namespace

std::size_t KeyLength(std::string_view keys) {
  if (keys.empty()) return 0;
  uint8_t first = static_cast<uint8_t>(keys[0]);
  if (first == kEsc) return EscapeLength(keys);
  std::size_t length = 1;
  if (first >= 0xC0) {
    std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    while (length < size && length < keys.size() &&
           IsContinuation(static_cast<uint8_t>(keys[length]))) {
      ++length;
    }
  }
  return length;
}

LineKey TakeLineKey(uint8_t key, const LineEditing& editing, std::string* line, std::string* echo) {
  std::string shown;
  LineKey outcome = LineKey::kTaken;
  if (key == '\r' || key == '\n') {
    shown = "\r\n";
    outcome = LineKey::kEnded;
  } else if (editing.signals && Is(key, editing.interrupt)) {
    Show(key, &shown);
    outcome = LineKey::kInterrupt;
  } else if (editing.signals && Is(key, editing.quit)) {
    Show(key, &shown);
    outcome = LineKey::kQuit;
  } else if (editing.signals && Is(key, editing.suspend)) {
    Show(key, &shown);
    outcome = LineKey::kSuspend;
  } else if (Is(key, editing.erase) || key == kBackspace || key == kDelete) {
    EraseOne(line, &shown);
  } else if (Is(key, editing.kill)) {
    while (!line->empty()) EraseOne(line, &shown);
  } else if (Is(key, editing.endOfFile)) {
    // Mid-line the terminal would hand over the line so far without an
    // end, which a line read goes on after.
    if (line->empty()) outcome = LineKey::kEndOfInput;
  } else {
    line->push_back(static_cast<char>(key));
    Show(key, &shown);
  }
  if (editing.echo) echo->append(shown);
  return outcome;
}

}  // namespace tikrfix
