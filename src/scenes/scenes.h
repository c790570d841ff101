// The seven scenes, in playing order. Each owns its frame loop and returns when its
// own end condition is met (or never, when Esc ends the show during it).
#pragma once

void ZoomScene();         // the picture zooms in, half by half
void BeatWordsScene();    // title and greetings, a word on each beat
void FlightScene();       // the camera flies around the textured object
void RandomWordsScene();  // words at random places on the strong beats
void BumpObjectScene();   // the bump-mapped object rises over the picture
void MirrorObjectScene(); // the environment-mapped object drops in and fades
void ClosingPageScene();  // the closing page, then picture and music fade together
