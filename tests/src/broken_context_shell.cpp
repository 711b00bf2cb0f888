// The program with a context whose compiled-in version text is no semantic version, so its
// construction fails as a malformed compiled-in value does.
#include "src/lib/run.h"

namespace tests {
quillora::Result<quillora::context::ApplicationContext> build_broken_context(quillora::context::AssetTable assets);
}

int main(int argc, char** argv) { return quillora::run_with_context(argc, argv, &tests::build_broken_context); }
