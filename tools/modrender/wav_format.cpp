// The bytes of a 16-bit mono PCM WAV file.
#include "tools/modrender/wav_file.h"

namespace modrender {

namespace {

// Low byte first: 0x1234 is stored as 34 12. Bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Copies exactly four characters, without the terminator.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> Wav16Mono(int rate, std::span<const int16_t> samples) {
  constexpr uint32_t kFmtChunkBytes = 16;
  constexpr uint16_t kPcm = 1;
  constexpr uint16_t kBytesPerSample = 2;
  uint32_t dataBytes = uint32_t(samples.size()) * kBytesPerSample;

  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 10000 samples
  // give 20000 data bytes and 20036 here.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, kFmtChunkBytes);
  Put16(out, kPcm);
  Put16(out, 1);  // mono
  Put32(out, uint32_t(rate));
  Put32(out, uint32_t(rate) * kBytesPerSample);
  Put16(out, kBytesPerSample);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  // The cast keeps the two's complement bits, so -2 becomes FE FF.
  for (int16_t s : samples) Put16(out, uint16_t(s));
  return out;
}

}  // namespace modrender
