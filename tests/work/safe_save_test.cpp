// The safe save of every model writer (.DMF, .DMFZ, the three STL kinds, both VRML forms): the
// scratch file it writes is made new beside the target, so a file of the user's named like the
// old scratch name ("<target>.tmp") keeps its bytes, whether the save succeeds or fails; a
// failed save keeps the previous target and leaves no file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/files.h"
#include "support/scratch.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/stl_export.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

struct Writer {
  const char* what;
  int (*save)(const char* path);
};

int save_dmf(const char* path) { return work_write_dmf(path); }
int save_dmfz(const char* path) { return work_save_dmfz(path); }
int save_stl_ascii(const char* path) { return work_export_model(MODEL_STL_ASCII, path, 0); }
int save_stl_binary(const char* path) { return work_export_model(MODEL_STL_BINARY, path, 0); }
int save_stl_swapped(const char* path) { return work_export_model(MODEL_STL_BINARY_SWAPPED, path, 0); }
int save_vrml_faces(const char* path) { return work_export_model(MODEL_VRML_FACES, path, 0); }
int save_vrml_grid(const char* path) { return work_export_vrml_grid(path, 0); }

const Writer k_writers[] = {
    {"DMF", save_dmf},           {"DMFZ", save_dmfz},           {"STL ASCII", save_stl_ascii},
    {"STL binary", save_stl_binary}, {"STL swapped", save_stl_swapped}, {"VRML faces", save_vrml_faces},
    {"VRML grid", save_vrml_grid},
};

void make_model(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(9, 6, 0.5, -2.0, 3.0));
  for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] = 3.0f - 0.25f * (float)(i % 5);
  g_work.state = WORK_MODIFIED;
}

const char k_user[] = "the user's own file\r\n";
const char k_previous[] = "the previous model";

// Saves with every writer into a fresh folder holding the previous model and the user's file of
// the old scratch name; failing: the disk fills during the save. The user's file keeps its bytes
// and the folder holds nothing else afterwards; the target holds the new model, or the previous
// one after a failure.
void save_beside_a_users_file(bool failing) {
  make_model();
  for (const Writer& w : k_writers) {
    SCOPED_TRACE(w.what);
    std::string dir = scratch_dir(), target = dir + "out.model", user = target + ".tmp";
    ASSERT_TRUE(write_file(target, k_previous));
    ASSERT_TRUE(write_file(user, k_user));
#ifndef _WIN32
    if (failing) limit_file_size(40);  // less than any of the files
#endif
    int rc = w.save(target.c_str());
#ifndef _WIN32
    limit_file_size(-1);
#endif
    EXPECT_EQ(rc == DMF_WRITE_DONE, !failing);
    EXPECT_EQ(read_file(user), k_user);
    std::string saved = read_file(target);
    if (failing) {
      EXPECT_EQ(saved, k_previous);
    } else {
      EXPECT_GT(saved.size(), 40u);
      EXPECT_NE(saved, k_previous);
    }
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"out.model", "out.model.tmp"}));
  }
  work_fresh();
}

TEST(SafeSave, AUsersFileOfTheOldScratchNameKeepsItsBytes) { save_beside_a_users_file(false); }

#ifndef _WIN32
TEST(SafeSave, AFailedSaveKeepsThePreviousModelAndLeavesNothing) { save_beside_a_users_file(true); }
#endif

// The scratch name: beside the target, never an existing file, a new one at each call.
TEST(SafeSave, ScratchFilesAreMadeNewBesideTheTarget) {
  std::string dir = scratch_dir(), target = dir + "t.dmf";
  char a[512], b[512];
  FILE* fa = app_open_scratch_beside(target.c_str(), "wb", a, sizeof a);
  FILE* fb = app_open_scratch_beside(target.c_str(), "wb", b, sizeof b);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_NE(std::string(a), std::string(b));
  EXPECT_EQ(std::string(a).rfind(target + ".", 0), 0u) << a;
  fclose(fa);
  fclose(fb);
  EXPECT_EQ(folder_names(dir).size(), 2u);
  // No folder to make it in: nothing, and no name.
  EXPECT_EQ(app_open_scratch_beside((dir + "no/such/t.dmf").c_str(), "wb", a, sizeof a), nullptr);
  EXPECT_EQ(a[0], 0);
}

}  // namespace
