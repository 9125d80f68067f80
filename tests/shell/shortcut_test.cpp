// Resolving shell shortcuts: real .lnk files made with the system's shell link object.
#include <gtest/gtest.h>

#include <string>

#include "shell/files.h"
#include "support/scratch.h"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

static std::string windows_path(const std::string& p) {
  char full[MAX_PATH];
  GetFullPathNameA(p.c_str(), MAX_PATH, full, nullptr);
  return full;
}

static bool make_link(const std::string& link, const std::string& target) {
  CoInitialize(nullptr);
  IShellLinkA* sl = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&sl))) {
    IPersistFile* pf = nullptr;
    sl->SetPath(target.c_str());
    if (SUCCEEDED(sl->QueryInterface(IID_IPersistFile, (void**)&pf))) {
      WCHAR w[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, w, MAX_PATH);
      ok = SUCCEEDED(pf->Save(w, TRUE));
      pf->Release();
    }
    sl->Release();
  }
  CoUninitialize();
  return ok;
}

TEST(ResolveShortcut, ReplacesTheLinkByItsTargetOneLevelOnly) {
  std::string dir = windows_path(scratch_dir());
  std::string target = dir + "PART1.NC";
  ASSERT_TRUE(write_file(target, "%\nG0X0\n%\n"));
  std::string link = dir + "part.lnk";
  ASSERT_TRUE(make_link(link, target));
  std::string link2 = dir + "link-to-link.lnk";
  ASSERT_TRUE(make_link(link2, link));

  char path[260];
  strcpy(path, link.c_str());
  int len = -1;
  EXPECT_EQ(app_resolve_shortcut(path, sizeof path, &len), 0);
  EXPECT_STRCASEEQ(path, target.c_str());
  EXPECT_EQ(len, (int)strlen(path));

  // A link to a link gives the inner link, not its target: no loop can form.
  strcpy(path, link2.c_str());
  EXPECT_EQ(app_resolve_shortcut(path, sizeof path, &len), 0);
  EXPECT_STRCASEEQ(path, link.c_str());

  // A target that does not fit the caller's buffer fails and leaves the path as it was: the
  // link's name is shorter than its target's, and the buffer holds just the link's name.
  std::string shortlink = dir + "s.lnk";
  ASSERT_TRUE(make_link(shortlink, target));
  ASSERT_LT(shortlink.size(), target.size());
  char big[260];
  strcpy(big, shortlink.c_str());
  EXPECT_NE(app_resolve_shortcut(big, strlen(big) + 1, &len), 0);
  EXPECT_STREQ(big, shortlink.c_str());
}

TEST(ResolveShortcut, AFileThatIsNoShortcutFails) {
  std::string dir = windows_path(scratch_dir());
  std::string plain = dir + "plain.lnk";
  ASSERT_TRUE(write_file(plain, "not a shortcut"));
  char path[260];
  strcpy(path, plain.c_str());
  EXPECT_NE(app_resolve_shortcut(path, sizeof path, nullptr), 0);
  EXPECT_STREQ(path, plain.c_str());
}
#else
TEST(ResolveShortcut, NoShortcutsOutsideWindows) {
  char path[64] = "x.lnk";
  EXPECT_NE(app_resolve_shortcut(path, sizeof path, nullptr), 0);
  EXPECT_STREQ(path, "x.lnk");
}
#endif
