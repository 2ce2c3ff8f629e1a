#pragma once
// The game's sound helpers over the engine's audio player: sound files are named relative
// to one media folder, the effects and music volumes are remembered and applied with the
// game's scaling and silence thresholds, and the looping background music is remembered by
// name so that asking again for the music that plays does not restart it.
// Plain global state, main thread only.
#include <string>

// Every sound file is looked up as folder + "/" + name from here on.
void SetMediaPath(const std::string& folder);

// 0..1. Effects play at 0.6 of the volume; at 0.05 (scaled) or less they are stopped instead.
void SetSfxVol(float volume);

// 0..1. At 0.05 or less the music is paused; above it a remembered looping music resumes.
void SetMusVol(float volume);

// The player's effect id, or 0xFFFFFFFF when the effects volume is too low to play.
unsigned int PlayEffect(const std::string& name, bool loop = false);

// Starts background music unless the same looping music is already the current one.
void PlayMusic(const std::string& name, bool loop);

// Restarts the remembered looping music from its beginning when it is not playing (the
// platform may have stopped it while the game was in the background).
void ResumeMusic();

// For tests only: back to the state of a fresh process (volumes 0.6 and 1.0, no media
// path, no current music). The game never calls it.
void ResetSoundStateForTests();
