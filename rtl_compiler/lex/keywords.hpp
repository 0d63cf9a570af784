#pragma once
// The 248 reserved words of IEEE 1800-2017 in ascending byte order; a
// keyword's code is its position here.
#include <array>
#include <cstdint>
#include <string_view>

namespace quor_rtl_compiler::lex {

using KeywordCode = std::uint16_t;

inline constexpr std::array<std::string_view, 248> kKeywords{
    "accept_on", "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert",
    "assign", "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break",
    "buf", "bufif0", "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "checker",
    "class", "clocking", "cmos", "config", "const", "constraint", "context", "continue", "cover",
    "covergroup", "coverpoint", "cross", "deassign", "default", "defparam", "design", "disable",
    "dist", "do", "edge", "else", "end", "endcase", "endchecker", "endclass", "endclocking",
    "endconfig", "endfunction", "endgenerate", "endgroup", "endinterface", "endmodule",
    "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence", "endspecify",
    "endtable", "endtask", "enum", "event", "eventually", "expect", "export", "extends", "extern",
    "final", "first_match", "for", "force", "foreach", "forever", "fork", "forkjoin", "function",
    "generate", "genvar", "global", "highz0", "highz1", "if", "iff", "ifnone", "ignore_bins",
    "illegal_bins", "implements", "implies", "import", "incdir", "include", "initial", "inout",
    "input", "inside", "instance", "int", "integer", "interconnect", "interface", "intersect",
    "join", "join_any", "join_none", "large", "let", "liblist", "library", "local", "localparam",
    "logic", "longint", "macromodule", "matches", "medium", "modport", "module", "nand",
    "negedge", "nettype", "new", "nexttime", "nmos", "nor", "noshowcancelled", "not", "notif0",
    "notif1", "null", "or", "output", "package", "packed", "parameter", "pmos", "posedge",
    "primitive", "priority", "program", "property", "protected", "pull0", "pull1", "pulldown",
    "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "rand", "randc", "randcase",
    "randsequence", "rcmos", "real", "realtime", "ref", "reg", "reject_on", "release", "repeat",
    "restrict", "return", "rnmos", "rpmos", "rtran", "rtranif0", "rtranif1", "s_always",
    "s_eventually", "s_nexttime", "s_until", "s_until_with", "scalared", "sequence", "shortint",
    "shortreal", "showcancelled", "signed", "small", "soft", "solve", "specify", "specparam",
    "static", "string", "strong", "strong0", "strong1", "struct", "super", "supply0", "supply1",
    "sync_accept_on", "sync_reject_on", "table", "tagged", "task", "this", "throughout", "time",
    "timeprecision", "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1", "triand",
    "trior", "trireg", "type", "typedef", "union", "unique", "unique0", "unsigned", "until",
    "until_with", "untyped", "use", "uwire", "var", "vectored", "virtual", "void", "wait",
    "wait_order", "wand", "weak", "weak0", "weak1", "while", "wildcard", "wire", "with", "within",
    "wor", "xnor", "xor",
};

// The code for text that is not a keyword.
inline constexpr KeywordCode kNotKeyword = 248;

// Exact, case-sensitive lookup; kNotKeyword when the text is not reserved.
KeywordCode kw_lookup(std::string_view text);
// The spelling of a keyword code ("" for kNotKeyword).
std::string_view keyword_text(KeywordCode code);

// Named codes of the keywords the front end tests for by name.
namespace kw {
inline constexpr KeywordCode kAcceptOn = 0;
inline constexpr KeywordCode kAlias = 1;
inline constexpr KeywordCode kAlways = 2;
inline constexpr KeywordCode kAlwaysComb = 3;
inline constexpr KeywordCode kAlwaysFf = 4;
inline constexpr KeywordCode kAlwaysLatch = 5;
inline constexpr KeywordCode kAnd = 6;
inline constexpr KeywordCode kAssert = 7;
inline constexpr KeywordCode kAssign = 8;
inline constexpr KeywordCode kAssume = 9;
inline constexpr KeywordCode kAutomatic = 10;
inline constexpr KeywordCode kBefore = 11;
inline constexpr KeywordCode kBegin = 12;
inline constexpr KeywordCode kBind = 13;
inline constexpr KeywordCode kBins = 14;
inline constexpr KeywordCode kBinsof = 15;
inline constexpr KeywordCode kBit = 16;
inline constexpr KeywordCode kBreak = 17;
inline constexpr KeywordCode kBuf = 18;
inline constexpr KeywordCode kBufif0 = 19;
inline constexpr KeywordCode kBufif1 = 20;
inline constexpr KeywordCode kByte = 21;
inline constexpr KeywordCode kCase = 22;
inline constexpr KeywordCode kCasex = 23;
inline constexpr KeywordCode kCasez = 24;
inline constexpr KeywordCode kCell = 25;
inline constexpr KeywordCode kChandle = 26;
inline constexpr KeywordCode kChecker = 27;
inline constexpr KeywordCode kClass = 28;
inline constexpr KeywordCode kClocking = 29;
inline constexpr KeywordCode kCmos = 30;
inline constexpr KeywordCode kConfig = 31;
inline constexpr KeywordCode kConst = 32;
inline constexpr KeywordCode kConstraint = 33;
inline constexpr KeywordCode kContext = 34;
inline constexpr KeywordCode kContinue = 35;
inline constexpr KeywordCode kCover = 36;
inline constexpr KeywordCode kCovergroup = 37;
inline constexpr KeywordCode kCoverpoint = 38;
inline constexpr KeywordCode kCross = 39;
inline constexpr KeywordCode kDeassign = 40;
inline constexpr KeywordCode kDefault = 41;
inline constexpr KeywordCode kDefparam = 42;
inline constexpr KeywordCode kDesign = 43;
inline constexpr KeywordCode kDisable = 44;
inline constexpr KeywordCode kDist = 45;
inline constexpr KeywordCode kDo = 46;
inline constexpr KeywordCode kEdge = 47;
inline constexpr KeywordCode kElse = 48;
inline constexpr KeywordCode kEnd = 49;
inline constexpr KeywordCode kEndcase = 50;
inline constexpr KeywordCode kEndchecker = 51;
inline constexpr KeywordCode kEndclass = 52;
inline constexpr KeywordCode kEndclocking = 53;
inline constexpr KeywordCode kEndconfig = 54;
inline constexpr KeywordCode kEndfunction = 55;
inline constexpr KeywordCode kEndgenerate = 56;
inline constexpr KeywordCode kEndgroup = 57;
inline constexpr KeywordCode kEndinterface = 58;
inline constexpr KeywordCode kEndmodule = 59;
inline constexpr KeywordCode kEndpackage = 60;
inline constexpr KeywordCode kEndprimitive = 61;
inline constexpr KeywordCode kEndprogram = 62;
inline constexpr KeywordCode kEndproperty = 63;
inline constexpr KeywordCode kEndsequence = 64;
inline constexpr KeywordCode kEndspecify = 65;
inline constexpr KeywordCode kEndtable = 66;
inline constexpr KeywordCode kEndtask = 67;
inline constexpr KeywordCode kEnum = 68;
inline constexpr KeywordCode kEvent = 69;
inline constexpr KeywordCode kEventually = 70;
inline constexpr KeywordCode kExpect = 71;
inline constexpr KeywordCode kExport = 72;
inline constexpr KeywordCode kExtends = 73;
inline constexpr KeywordCode kExtern = 74;
inline constexpr KeywordCode kFinal = 75;
inline constexpr KeywordCode kFirstMatch = 76;
inline constexpr KeywordCode kFor = 77;
inline constexpr KeywordCode kForce = 78;
inline constexpr KeywordCode kForeach = 79;
inline constexpr KeywordCode kForever = 80;
inline constexpr KeywordCode kFork = 81;
inline constexpr KeywordCode kForkjoin = 82;
inline constexpr KeywordCode kFunction = 83;
inline constexpr KeywordCode kGenerate = 84;
inline constexpr KeywordCode kGenvar = 85;
inline constexpr KeywordCode kGlobal = 86;
inline constexpr KeywordCode kHighz0 = 87;
inline constexpr KeywordCode kHighz1 = 88;
inline constexpr KeywordCode kIf = 89;
inline constexpr KeywordCode kIff = 90;
inline constexpr KeywordCode kIfnone = 91;
inline constexpr KeywordCode kIgnoreBins = 92;
inline constexpr KeywordCode kIllegalBins = 93;
inline constexpr KeywordCode kImplements = 94;
inline constexpr KeywordCode kImplies = 95;
inline constexpr KeywordCode kImport = 96;
inline constexpr KeywordCode kIncdir = 97;
inline constexpr KeywordCode kInclude = 98;
inline constexpr KeywordCode kInitial = 99;
inline constexpr KeywordCode kInout = 100;
inline constexpr KeywordCode kInput = 101;
inline constexpr KeywordCode kInside = 102;
inline constexpr KeywordCode kInstance = 103;
inline constexpr KeywordCode kInt = 104;
inline constexpr KeywordCode kInteger = 105;
inline constexpr KeywordCode kInterconnect = 106;
inline constexpr KeywordCode kInterface = 107;
inline constexpr KeywordCode kIntersect = 108;
inline constexpr KeywordCode kJoin = 109;
inline constexpr KeywordCode kJoinAny = 110;
inline constexpr KeywordCode kJoinNone = 111;
inline constexpr KeywordCode kLarge = 112;
inline constexpr KeywordCode kLet = 113;
inline constexpr KeywordCode kLiblist = 114;
inline constexpr KeywordCode kLibrary = 115;
inline constexpr KeywordCode kLocal = 116;
inline constexpr KeywordCode kLocalparam = 117;
inline constexpr KeywordCode kLogic = 118;
inline constexpr KeywordCode kLongint = 119;
inline constexpr KeywordCode kMacromodule = 120;
inline constexpr KeywordCode kMatches = 121;
inline constexpr KeywordCode kMedium = 122;
inline constexpr KeywordCode kModport = 123;
inline constexpr KeywordCode kModule = 124;
inline constexpr KeywordCode kNand = 125;
inline constexpr KeywordCode kNegedge = 126;
inline constexpr KeywordCode kNettype = 127;
inline constexpr KeywordCode kNew = 128;
inline constexpr KeywordCode kNexttime = 129;
inline constexpr KeywordCode kNmos = 130;
inline constexpr KeywordCode kNor = 131;
inline constexpr KeywordCode kNoshowcancelled = 132;
inline constexpr KeywordCode kNot = 133;
inline constexpr KeywordCode kNotif0 = 134;
inline constexpr KeywordCode kNotif1 = 135;
inline constexpr KeywordCode kNull = 136;
inline constexpr KeywordCode kOr = 137;
inline constexpr KeywordCode kOutput = 138;
inline constexpr KeywordCode kPackage = 139;
inline constexpr KeywordCode kPacked = 140;
inline constexpr KeywordCode kParameter = 141;
inline constexpr KeywordCode kPmos = 142;
inline constexpr KeywordCode kPosedge = 143;
inline constexpr KeywordCode kPrimitive = 144;
inline constexpr KeywordCode kPriority = 145;
inline constexpr KeywordCode kProgram = 146;
inline constexpr KeywordCode kProperty = 147;
inline constexpr KeywordCode kProtected = 148;
inline constexpr KeywordCode kPull0 = 149;
inline constexpr KeywordCode kPull1 = 150;
inline constexpr KeywordCode kPulldown = 151;
inline constexpr KeywordCode kPullup = 152;
inline constexpr KeywordCode kPulsestyleOndetect = 153;
inline constexpr KeywordCode kPulsestyleOnevent = 154;
inline constexpr KeywordCode kPure = 155;
inline constexpr KeywordCode kRand = 156;
inline constexpr KeywordCode kRandc = 157;
inline constexpr KeywordCode kRandcase = 158;
inline constexpr KeywordCode kRandsequence = 159;
inline constexpr KeywordCode kRcmos = 160;
inline constexpr KeywordCode kReal = 161;
inline constexpr KeywordCode kRealtime = 162;
inline constexpr KeywordCode kRef = 163;
inline constexpr KeywordCode kReg = 164;
inline constexpr KeywordCode kRejectOn = 165;
inline constexpr KeywordCode kRelease = 166;
inline constexpr KeywordCode kRepeat = 167;
inline constexpr KeywordCode kRestrict = 168;
inline constexpr KeywordCode kReturn = 169;
inline constexpr KeywordCode kRnmos = 170;
inline constexpr KeywordCode kRpmos = 171;
inline constexpr KeywordCode kRtran = 172;
inline constexpr KeywordCode kRtranif0 = 173;
inline constexpr KeywordCode kRtranif1 = 174;
inline constexpr KeywordCode kSAlways = 175;
inline constexpr KeywordCode kSEventually = 176;
inline constexpr KeywordCode kSNexttime = 177;
inline constexpr KeywordCode kSUntil = 178;
inline constexpr KeywordCode kSUntilWith = 179;
inline constexpr KeywordCode kScalared = 180;
inline constexpr KeywordCode kSequence = 181;
inline constexpr KeywordCode kShortint = 182;
inline constexpr KeywordCode kShortreal = 183;
inline constexpr KeywordCode kShowcancelled = 184;
inline constexpr KeywordCode kSigned = 185;
inline constexpr KeywordCode kSmall = 186;
inline constexpr KeywordCode kSoft = 187;
inline constexpr KeywordCode kSolve = 188;
inline constexpr KeywordCode kSpecify = 189;
inline constexpr KeywordCode kSpecparam = 190;
inline constexpr KeywordCode kStatic = 191;
inline constexpr KeywordCode kString = 192;
inline constexpr KeywordCode kStrong = 193;
inline constexpr KeywordCode kStrong0 = 194;
inline constexpr KeywordCode kStrong1 = 195;
inline constexpr KeywordCode kStruct = 196;
inline constexpr KeywordCode kSuper = 197;
inline constexpr KeywordCode kSupply0 = 198;
inline constexpr KeywordCode kSupply1 = 199;
inline constexpr KeywordCode kSyncAcceptOn = 200;
inline constexpr KeywordCode kSyncRejectOn = 201;
inline constexpr KeywordCode kTable = 202;
inline constexpr KeywordCode kTagged = 203;
inline constexpr KeywordCode kTask = 204;
inline constexpr KeywordCode kThis = 205;
inline constexpr KeywordCode kThroughout = 206;
inline constexpr KeywordCode kTime = 207;
inline constexpr KeywordCode kTimeprecision = 208;
inline constexpr KeywordCode kTimeunit = 209;
inline constexpr KeywordCode kTran = 210;
inline constexpr KeywordCode kTranif0 = 211;
inline constexpr KeywordCode kTranif1 = 212;
inline constexpr KeywordCode kTri = 213;
inline constexpr KeywordCode kTri0 = 214;
inline constexpr KeywordCode kTri1 = 215;
inline constexpr KeywordCode kTriand = 216;
inline constexpr KeywordCode kTrior = 217;
inline constexpr KeywordCode kTrireg = 218;
inline constexpr KeywordCode kType = 219;
inline constexpr KeywordCode kTypedef = 220;
inline constexpr KeywordCode kUnion = 221;
inline constexpr KeywordCode kUnique = 222;
inline constexpr KeywordCode kUnique0 = 223;
inline constexpr KeywordCode kUnsigned = 224;
inline constexpr KeywordCode kUntil = 225;
inline constexpr KeywordCode kUntilWith = 226;
inline constexpr KeywordCode kUntyped = 227;
inline constexpr KeywordCode kUse = 228;
inline constexpr KeywordCode kUwire = 229;
inline constexpr KeywordCode kVar = 230;
inline constexpr KeywordCode kVectored = 231;
inline constexpr KeywordCode kVirtual = 232;
inline constexpr KeywordCode kVoid = 233;
inline constexpr KeywordCode kWait = 234;
inline constexpr KeywordCode kWaitOrder = 235;
inline constexpr KeywordCode kWand = 236;
inline constexpr KeywordCode kWeak = 237;
inline constexpr KeywordCode kWeak0 = 238;
inline constexpr KeywordCode kWeak1 = 239;
inline constexpr KeywordCode kWhile = 240;
inline constexpr KeywordCode kWildcard = 241;
inline constexpr KeywordCode kWire = 242;
inline constexpr KeywordCode kWith = 243;
inline constexpr KeywordCode kWithin = 244;
inline constexpr KeywordCode kWor = 245;
inline constexpr KeywordCode kXnor = 246;
inline constexpr KeywordCode kXor = 247;
}  // namespace kw

}  // namespace quor_rtl_compiler::lex
