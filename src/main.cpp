#include "src/lib/run.h"

int main(int argc, char** argv) { return quillora::run(argc, argv); }
