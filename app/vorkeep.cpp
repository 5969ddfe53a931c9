#include "app/startup.h"

int main(int argc, char** argv) {
    return vk::RunVorkeep(argc, argv);
}
