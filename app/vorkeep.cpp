/*
 * Tunes the heap first, then runs the program block.
 */
#include "app/startup.h"
#include "support/heap_tuning.h"

int main(int argc, char** argv) {
    vk::TuneHeap();
    return vk::RunVorkeep(argc, argv);
}
