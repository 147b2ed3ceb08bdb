#include "scene/count_uses.hpp"

#include <string>

#include <gtest/gtest.h>

namespace scenetween {
namespace {

// Each name's first use that counts, as "NAME KIND@LINE" in the order of
// the names given, "-" for a name not used so.
std::string uses_of(const SceneCounts& c, std::initializer_list<const char*> names) {
  static const char* kinds[] = {"size", "index", "selector", "condition", "seed"};
  std::string s;
  for (const char* n : names) {
    if (!s.empty()) s += ' ';
    const CountUse* u = c.use(n);
    s += u ? std::string(n) + " " + kinds[u->kind] + "@" + std::to_string(u->line)
           : std::string(n) + " -";
  }
  return s;
}

TEST(CountUses, NamesThatCount) {
  static const struct {
    const char* scene;
    std::initializer_list<const char*> names;
    const char* uses;
  } cases[] = {
      // a use after the declaration, before it (in a macro), on its line
      {"#declare N = 4;\n#declare P = array[N] {1,2,3,4}\n", {"N", "P"}, "N size@2 P -"},
      {"#macro M() #local A = array[N]; #end\n#declare N = 4;\n", {"N"}, "N size@1"},
      {"#declare N = 4; #declare A = array[N];\n", {"N"}, "N size@1"},
      // sizes of each dimension, mixed arrays, sizes across lines
      {"#declare A = array[2][K] ;\n", {"K"}, "K size@1"},
      {"#declare A = array mixed [K]\n", {"K"}, "K size@1"},
      {"#declare A = array[\n  K + 1]\n", {"K"}, "K size@2"},
      // an index, in a call inside it, of each dimension; a size that
      // stands first
      {"sphere { 0, 1 pigment { color C[Pick] } }\n", {"Pick", "C"}, "Pick index@1 C -"},
      {"#declare X = C[mod(Pick, 3)];\n", {"Pick", "mod"}, "Pick index@1 mod index@1"},
      {"#declare X = G[I][J];\n", {"I", "J"}, "I index@1 J index@1"},
      {"#declare X = G[2][J];\n", {"J"}, "J index@1"},
      // a colour map's entries are no index
      {"color_map { [V rgb 1] [1 rgb 0] }\n", {"V"}, "V -"},
      // the selectors
      {"#switch (Shape)\n#case (One) #break\n#range (Lo, Hi) #end\n", {"Shape", "One", "Lo", "Hi"},
       "Shape selector@1 One selector@2 Lo selector@3 Hi selector@3"},
      {"#  switch(S) #end\n", {"S"}, "S selector@1"},
      // an #if's whole condition: the name alone, negated, compared with a
      // number; not as a part of a sum
      {"#if (UseFog) fog {} #end\n", {"UseFog"}, "UseFog condition@1"},
      {"#if (!F) #end\n#elseif ((G)) #end\n", {"F", "G"}, "F condition@1 G condition@2"},
      {"#if (Flag = 1) #end\n#if (2 <= H) #end\n", {"Flag", "H"}, "Flag condition@1 H condition@2"},
      {"#if (A + 1 > 2) #end\n#if (B & C) #end\n", {"A", "B", "C"}, "A - B - C -"},
      // loop bounds glide
      {"#for (I, 0, N - 1) #end\n#while (K < M) #end\n", {"I", "N", "K", "M"}, "I - N - K - M -"},
      // seed()'s argument
      {"#declare R = seed(S);\n#declare Q = seed (T + 1);\n", {"S", "T"},
       "S seed@1 T seed@2"},
      // strings and comments hold no use; nor what follows a 0x1A byte
      {"// array[A]\n/* C[B] /* nested */ D[E] */ \"F[G]\"\n", {"A", "B", "E", "G"},
       "A - B - E - G -"},
      {"#declare A = array[N];\x1a#declare B = array[M];\n", {"N", "M"}, "N size@1 M -"},
      // the first use is named
      {"#if (F) #end\n#declare A = array[F];\n", {"F"}, "F condition@1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uses_of(scan_counts(c.scene), c.names), c.uses) << c.scene;
    // Fed a byte at a time, as a file read in pieces may cut it anywhere.
    CountScan bytes;
    for (const char* p = c.scene; *p; ++p) bytes.feed(std::string_view(p, 1));
    EXPECT_EQ(uses_of(bytes.finish(), c.names), c.uses) << c.scene << " a byte at a time";
  }
}

// The lines of mesh2's index lists, from the '{' to its '}', and the
// keyword's line; not those of the lists of vectors.
TEST(CountUses, IndexLists) {
  const std::string scene =
      "mesh2 {\n"                       // 1
      "  vertex_vectors { 3, <0,0,0>,\n"  // 2
      "    <1,0,0>, <0,1,0> }\n"          // 3
      "  face_indices\n"                  // 4
      "  { 1,\n"                          // 5
      "    <0,1,2> }\n"                   // 6
      "  normal_indices { 1, <0,1,2> }\n" // 7
      "  uv_indices { 1, /* } */\n"       // 8
      "    <0,1,2>\n"                     // 9
      "  }\n"                             // 10
      "  texture_list { 1, texture { pigment { rgb 1 } } }\n"  // 11
      "}\n";
  SceneCounts c = scan_counts(scene);
  std::string lines;
  for (std::size_t n = 1; n <= 12; ++n) {
    const IndexList* l = c.list_at(n);
    lines += l ? std::string(l->keyword) + "@" + std::to_string(l->keyword_line) + " " : "- ";
  }
  EXPECT_EQ(lines,
            "- - - - face_indices@4 face_indices@4 normal_indices@7 uv_indices@8 uv_indices@8 "
            "uv_indices@8 - - ");
}

}  // namespace
}  // namespace scenetween
