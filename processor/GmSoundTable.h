#pragma once

#include <array>
#include <cstdint>

// The chip patch of every sound General MIDI mode can give a voice, in the factory programs' slot
// order (FactoryPreset::values): GM programs 0-127 as the GM map has them, then the factory drum
// sounds that MIDI 10 plays on FM while the drums are off.
inline constexpr int numGmVoiceSounds = 128 + 7;

std::array<int32_t, 50> gmSoundValues (int sound) noexcept;
