// The score of vurider.s3m: its instruments, its seventeen patterns and the order list,
// composed for the scenes that follow the song's position, row and the volume bar of
// the eighth channel.
#pragma once

#include "s3m/s3m_writer.h"

// Channels of the song; the eighth carries only the sync notes that steer the scenes.
enum SongChannel : int {
    kKickChannel = 0,
    kSnareChannel = 1,
    kHatChannel = 2,
    kBassChannel = 3,
    kPadChannel1 = 4,
    kPadChannel2 = 5,
    kLeadChannel = 6,
    kSyncChannel = 7,
    kPadChannel3 = 8,
    kArpChannel = 9,
    kEffectChannel = 10,
    kCymbalChannel = 11,
    kEchoChannel = 12, // the lead again, later, softer and on the other side
    kSongChannelCount = 13,
};

// Builds the whole module: instruments synthesised, patterns composed.
s3m::Module ComposeSong();
