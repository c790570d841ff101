// The program's spine: the start-up step, the scene sequence and the shut-down.
#pragma once

// The memory check, the tables, every long-lived block, the sound kit and the music,
// the font picture and mode 13h. Either completes or ends the program.
void StartUp();
// Runs the seven scenes in playing order.
void RunScenes();
// Releases the blocks, stops the music, returns to text mode, prints the closing line
// and ends the program with exit code 0. Never returns.
[[noreturn]] void ShutDown();
