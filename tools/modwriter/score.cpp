/*
 * Parses a line of text events and writes them into one channel of a pattern. PlaceLine cuts the
 * line at spaces and hands each event to PlaceEvent, which returns its length in rows; the running
 * sum gives the row of the next event. Malformed text ends in an exception, and events written
 * before the bad one stay in the pattern.
 */
#include "tools/modwriter/score.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace modwriter {
namespace {

constexpr uint8_t kEffectVibrato = 0x4;
constexpr uint8_t kEffectVolume = 0xC;
constexpr int kNoteC2 = 12;
// Vibrato waits two rows, so that a note is first heard plain.
constexpr int kVibratoDelay = 2;

[[noreturn]] void Fail(std::string_view event, const char* why) {
  throw std::invalid_argument("score event '" + std::string(event) + "': " + why);
}

// "C-2", "F#1": index into the period table, or -1 if it is no note name.
int NoteIndex(std::string_view name) {
  // A letter's position is its semitone, with blanks where the sharps fall: "A#2" gives 12 + 9 + 1
  // = 22.
  static constexpr std::string_view kLetters = "C D EF G A B";
  if (name.size() != 3) return -1;
  const size_t semitone = kLetters.find(name[0]);
  if (semitone == std::string_view::npos || name[0] == ' ') return -1;
  if (name[1] != '-' && name[1] != '#') return -1;
  if (name[2] < '1' || name[2] > '3') return -1;
  const int index = (name[2] - '1') * 12 + static_cast<int>(semitone) + (name[1] == '#' ? 1 : 0);
  // "B#3" passes the checks above yet gives 24 + 11 + 1 = 36, one past the last index.
  return index <= 35 ? index : -1;
}

// Accepts digits only, so a parsed volume is told apart from the -1 that PlaceEvent uses for "none
// given".
int Number(std::string_view text, std::string_view event) {
  if (text.empty()) Fail(event, "number missing");
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') Fail(event, "bad number");
    value = value * 10 + (c - '0');
  }
  return value;
}

// Writes one event at `row`; returns how many rows it lasts.
int PlaceEvent(Pattern& pattern, int channel, int row, const Voice& voice, std::string_view event) {
  const size_t colon = event.find(':');
  if (colon == std::string_view::npos) Fail(event, "no ':rows'");
  const std::string_view head = event.substr(0, colon);
  std::string_view tail = event.substr(colon + 1);
  const bool vibrato = !tail.empty() && tail.back() == '~';
  if (vibrato) tail.remove_suffix(1);
  const size_t at = tail.find('@');
  const int rows = Number(tail.substr(0, at), event);
  const int volume = at == std::string_view::npos ? -1 : Number(tail.substr(at + 1), event);
  if (rows < 1 || row + rows > kRows) Fail(event, "outside the pattern");
  if (volume > 64) Fail(event, "volume above 64");

  Note& note = pattern[row][channel];
  // Rests and "..." return before the suffixes are applied, so a volume or '~' on them is parsed
  // but changes nothing.
  if (head == "---") {
    note.effect = kEffectVolume;
    note.param = 0;
    return rows;
  }
  if (head == "...") return rows;
  if (head.size() == 1) {
    const auto found = voice.kit.find(head[0]);
    if (found == voice.kit.end()) Fail(event, "not in the kit");
    note.sample = found->second;
    note.period = PeriodOf(kNoteC2);
  } else {
    const int index = NoteIndex(head);
    if (index < 0) Fail(event, "bad note name");
    note.sample = voice.sample;
    note.period = PeriodOf(index);
  }
  if (volume >= 0) {
    note.effect = kEffectVolume;
    note.param = static_cast<uint8_t>(volume);
  }
  if (vibrato) {
    // "A-2:6~" at row 10 puts vibrato on rows 12 to 15. The delay also keeps it off the first row,
    // whose single effect slot may hold the volume; a note of one or two rows gets none.
    for (int r = row + kVibratoDelay; r < row + rows; ++r) {
      pattern[r][channel].effect = kEffectVibrato;
      pattern[r][channel].param = voice.vibrato;
    }
  }
  return rows;
}

}  // namespace

int PlaceLine(Pattern& pattern, int channel, int row, const Voice& voice, std::string_view line) {
  size_t pos = 0;
  while (pos < line.size()) {
    if (line[pos] == ' ') {
      ++pos;
      continue;
    }
    const size_t end = std::min(line.find(' ', pos), line.size());
    const std::string_view event = line.substr(pos, end - pos);
    row += PlaceEvent(pattern, channel, row, voice, event);
    pos = end;
  }
  return row;
}

}  // namespace modwriter
