// dmfz_native_read - reads a .DMFZ written by another build (paldex.exe under Wine) with this
// build's own readers and checks it against the .DMF that build wrote of the same model.
//
//   dmfz_native_read <model.dmfz> <model.dmf> <native.dmfz>
//
// Checks, each with the native build's code:
//   - the container decodes (work_decompress_file) to the .DMF byte for byte;
//   - the .DMFZ loaded as a model (work_load_dmf, over another model) is the .DMF loaded as a
//     model, cell for cell: size, pitch, origin, bottom, every height and attribute;
//   - the .DMF compressed here (work_compress_file, kept as <native.dmfz> for the other build to
//     read) is no more than 5% smaller than the .DMFZ, so the other build compresses as well.
// Prints what it found; exit code 0 when every check holds, 1 otherwise, 2 on bad arguments.
#include <cstdio>
#include <string>

#include "support/scratch.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

int failures = 0;

void fail(const char* what, const std::string& detail = "") {
  printf("FAILED %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  failures++;
}

// The first cell where two fingerprints (work_fixture.h) differ, or a difference in the fields
// before the cells.
std::string first_difference(const std::string& a, const std::string& b) {
  const size_t fields = 36;  // nx, ny, pitch, origin X, bottom, state
  if (a.size() != b.size() || a.compare(0, fields, b, 0, fields) != 0) return "size, pitch, origin or bottom";
  size_t cells = (size_t)g_work.cell_count;
  for (size_t i = 0; i < cells; i++)
    if (a.compare(fields + 4 * i, 4, b, fields + 4 * i, 4) != 0)
      return "height of cell " + std::to_string(i) + " (" + std::to_string(i % g_work.nx) + ", " +
             std::to_string(i / g_work.nx) + ")";
  return "attribute layer";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: dmfz_native_read <model.dmfz> <model.dmf> <native.dmfz>\n");
    return 2;
  }
  const std::string dmfz = argv[1], dmf = argv[2], native = argv[3];
  work_load_compression_api();
  if (!work_lzms_codec_available()) {
    fail("no LZMS codec (libwim.so.15) in the native build");
    return 1;
  }
  const std::string plain = read_file(dmf), packed = read_file(dmfz);
  if (plain.empty() || packed.empty()) {
    fail("cannot read the files", dmf + ", " + dmfz);
    return 1;
  }

  // The container, decoded to a file by the native decoder.
  const std::string decoded = native + ".dmf";
  remove(decoded.c_str());
  if (work_decompress_file(dmfz.c_str(), decoded.c_str()) != DMFZ_DONE)
    fail("the native decoder refuses the .DMFZ", "error " + std::to_string(work_dmfz_last_error()));
  else if (read_file(decoded) != plain)
    fail("the .DMFZ does not decode to the .DMF byte for byte");

  // Both loaded as models: the .DMF, then the .DMFZ over a different model.
  work_init_model();
  if (work_load_dmf(dmf.c_str(), 0) != 1) {
    fail("the native reader refuses the .DMF");
    return 1;
  }
  const std::string want = work_fingerprint();
  const int nx = g_work.nx, ny = g_work.ny;
  work_init_model();
  if (!work_make_block(3, 2, 1.0, 0.0, 1.0)) {
    fail("no memory for the model loaded over");
    return 1;
  }
  if (work_load_dmf(dmfz.c_str(), 0) != 1)
    fail("the native reader refuses the .DMFZ as a model");
  else if (work_fingerprint() != want)
    fail("the .DMFZ loads as another model than the .DMF", first_difference(work_fingerprint(), want));
  else
    printf("the .DMFZ loads as the .DMF: %d x %d cells, cell for cell\n", nx, ny);

  // The same .DMF compressed by the native build.
  remove(native.c_str());
  if (work_compress_file(dmf.c_str(), native.c_str()) != DMFZ_DONE) {
    fail("the native build cannot compress the .DMF");
  } else {
    size_t here = read_file(native).size();
    printf("%zu bytes of .DMF: %zu bytes as written there, %zu as compressed here\n", plain.size(),
           packed.size(), here);
    if (packed.size() * 100 > here * 105) fail("compressed less than by the native build");
  }
  remove(decoded.c_str());
  return failures ? 1 : 0;
}
