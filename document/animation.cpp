/*
 * Moves a document through its animation and edits the keys that define it. A frame number becomes
 * a time t; from t come the master inputs, then the parameters, either along Bezier curves through
 * the keys (with view and palette) or by noise around their defaults, and last the movie inputs'
 * positions. A key's camera and palette sit in doc->animation, but its parameter triples sit in
 * the trees' components under the same slot number, so key edits must change both. With random
 * drift on, a frame builds on the values the last one left, so the order of frames matters.
 */
#include "document/animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "document/campath.h"
#include "document/inputmedia.h"
#include "engine/palettes.h"
#include "engine/prepare.h"
#include "engine/protocol.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/bezier.h"
#include "foundation/checked.h"
#include "foundation/vectors.h"
#include "noise/noises.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDriftParams = 0.1;         // smoothing step of the parameters
constexpr double kDriftCamera = 0.066;       // smoothing step of the camera
constexpr double kSmoothedTimeScale = 1.12;  // smoothing reaches the last key early
constexpr double kRandomSpread = 0.0005859375;
constexpr double kRandomTimeB = 2.3;
constexpr double kRandomTimeC = 15.6;
constexpr double kRandomTimeNext = 7.0;

// The stored count is held within the key array, so that the callers can index with it.
int keyCountOf(const sfuncSystem* doc)
{
  return std::clamp<int>(doc->animation.keyCount, 0, kKeyframeCount);
}

bool validKey(int key)
{
  return key >= 0 && key < kKeyframeCount;
}

double frac(double x)
{
  return x - std::floor(x);
}

// Bit i of lockFlags stands for parameter i: a value of 5 locks A and C and leaves B free.
bool locked(const gfunc* g, int i)
{
  return (g->lockFlags & (1u << i)) != 0;
}

// Every tree of the document: the main tree and each compiled sub-tree.
template <class F>
void forEachTree(sfuncSystem* doc, F f)
{
  f(&doc->tree);
  for (smalltree* t : doc->embedded)
    if (t != nullptr)
      f(t);
}

// A tree's `kind` holds its number of keys; Anim_ResampleSubKeyFrames later reads it as the count
// to resample from.
void setKeyframeCounts(sfuncSystem* doc, int count)
{
  forEachTree(doc, [&](smalltree* t) { t->kind = int16_t(std::clamp(count, 0, kKeyframeCount)); });
}

// The view is a square around the camera: x = 1 with h = 2 spans -1 to 3.
void setViewFromCamera(sfuncSystem* doc, const keycam& c)
{
  doc->view = KVviewRect{c.x - c.h, c.x + c.h, c.y - c.h, c.y + c.h};
}

// ---- The Bezier walk of one frame ----

struct BezierWalk
{
  // The four keys around the current segment; the curve runs from k1 to k2, and k0 and k3 shape
  // its ends.
  KVsegmentKeys keys;
  double f;
  // When set, a parameter goes a tenth of the way to the curve's value instead of taking it.
  bool smoothing;
};

// Sets a component's unlocked parameters from its own triples at the walk's four keys. A component
// without parameters is passed over, and at most three parameters are handled, as a triple holds
// no more.
void tp_bezieraramlist(smalltree*, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const BezierWalk*>(arg);
  if (g->paramCount < 1)
    return;
  const KVparamTriple* p0 = &g->keyframes[w.keys.k0];
  const KVparamTriple* p1 = &g->keyframes[w.keys.k1];
  const KVparamTriple* p2 = &g->keyframes[w.keys.k2];
  const KVparamTriple* p3 = &g->keyframes[w.keys.k3];
  KVparamTriple c1, c2;
  control_params(p0, p1, p2, p3, &c1, &c2);
  const double from[3] = {p1->A, p1->B, p1->C};
  const double inner1[3] = {c1.A, c1.B, c1.C};
  const double inner2[3] = {c2.A, c2.B, c2.C};
  const double to[3] = {p2->A, p2->B, p2->C};
  for (int i = 0; i < std::min<int>(g->paramCount, 3); ++i) {
    if (locked(g, i))
      continue;
    const double v = EvaluateBezier(from[i], inner1[i], inner2[i], to[i], w.f);
    double& param = KV_param(g, i);
    // With smoothing, a parameter at 2 and a curve value of 4 give 2 + 0.1 * 2 = 2.2, so the
    // result depends on the frame before.
    param = w.smoothing ? param + kDriftParams * (v - param) : v;
  }
}

// Triple k of every component moved by `shift` keys between `first` and
// `last` (inclusive): keys move up (shift 1) or down (shift -1).
struct ShiftWalk
{
  int first;
  int last;
  int shift;
};

void shiftTriples(smalltree*, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const ShiftWalk*>(arg);
  if (w.shift > 0) {
    // Moving up starts at the top, so that a triple is copied on before the one below overwrites
    // it; the bounds test drops a move past the last slot.
    for (int k = w.last; k >= w.first; --k)
      if (k + 1 < kKeyframeCount)
        g->keyframes[k + 1] = g->keyframes[k];
  } else {
    // Moving down starts at the bottom for the same reason, and a move below slot 0 is dropped.
    for (int k = w.first; k <= w.last; ++k)
      if (k - 1 >= 0)
        g->keyframes[k - 1] = g->keyframes[k];
  }
}

void walkTrees(sfuncSystem* doc, bool withSubtrees, KVtraverseProc proc, void* arg)
{
  if (withSubtrees)
    arb_TraverseAll(&doc->tree, proc, arg);
  else
    arb_TraverseST(&doc->tree, proc, arg);
}

// Resamples the first `from` triples of a component to `to` triples.
void resampleTriples(gfunc* g, int from, int to)
{
  from = std::clamp(from, 0, kKeyframeCount);
  to = std::clamp(to, 0, kKeyframeCount);
  if (from < 1 || to < 1)
    return;
  // Each of A, B and C is copied out, resampled and put back in turn, as the resampler works on
  // plain arrays of doubles and the triples interleave the three.
  double in[kKeyframeCount], out[kKeyframeCount];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < from; ++k)
      in[k] = i == 0 ? g->keyframes[k].A : (i == 1 ? g->keyframes[k].B : g->keyframes[k].C);
    dvector_resample(in, out, from, to);
    for (int k = 0; k < to; ++k)
      (i == 0 ? g->keyframes[k].A : (i == 1 ? g->keyframes[k].B : g->keyframes[k].C)) = out[k];
  }
}

// Label of parameter i as the handler gives it, compared with "Phase ".
bool labelIsPhase(gfunc* g, int i)
{
  if (gKovrelinWorld == nullptr || g->handler == nullptr)
    return false;
  double value = 0;
  // Cleared first, so that a label left by an earlier call cannot match when the handler sets
  // none.
  gKovrelinWorld->label[0] = 0;
  g->handler(g, int16_t(kMsgParamA + i), &value, nullptr, nullptr);
  // A length byte of 6, then the six characters: seven bytes to compare. As the length is compared
  // too, a longer label that starts the same way does not match.
  static constexpr unsigned char kPhase[] = "\x06Phase ";
  return std::memcmp(gKovrelinWorld->label, kPhase, 7) == 0;
}

bool inList(int key, std::initializer_list<int> keys)
{
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// ---- Time ----------------------------------------------------------------------

void Anim_Init(KVanimation* a)
{
  // Marking the keys unused is enough: the code that reads a key checks inUse before it takes its
  // camera and palette.
  for (KVkeyframe& k : a->keys)
    k.inUse = 0;
  a->keyCount = 0;
  a->mode = kAnimKeysClamped;
  a->straightMoves = 0;
  a->cameraPath = 0;
  a->easing = kEaseLinear;
  a->randomDrift = 0;
  // 600 frames at 25 a second make an animation of 24 seconds.
  a->length = 600;
  a->frameRate = 25.0;
  a->modeInProgress = 0;
}

namespace {

// Walk procedures of the kept state: one triple a component with
// parameters, in walk order.
void keepParams(smalltree*, gfunc* g, void* arg)
{
  if (g->paramCount >= 1)
    static_cast<std::vector<KVparamTriple>*>(arg)->push_back(KVparamTriple{g->A, g->B, g->C});
}

// The reading place in a kept list; `n` goes on by one for each component that takes a triple.
struct ParamsBack
{
  const std::vector<KVparamTriple>* params;
  size_t n;
};

// Must pass over the same components as keepParams does (those without parameters), or the triples
// would land on the wrong ones. The test on n keeps the read inside the list.
void putParamsBack(smalltree*, gfunc* g, void* arg)
{
  auto& back = *static_cast<ParamsBack*>(arg);
  if (g->paramCount < 1 || back.n >= back.params->size())
    return;
  const KVparamTriple& p = (*back.params)[back.n++];
  g->A = p.A;
  g->B = p.B;
  g->C = p.C;
}

size_t componentsWithParams(sfuncSystem* doc)
{
  std::vector<KVparamTriple> now;
  arb_TraverseAll(&doc->tree, keepParams, &now);
  return now.size();
}

}  // namespace

// Copies what the animation changes, with one triple for each component that has parameters. The
// keys' triples in the components are not among it.
KVanimatedState Anim_SaveState(sfuncSystem* doc)
{
  KVanimatedState state;
  arb_TraverseAll(&doc->tree, keepParams, &state.params);
  state.view = doc->view;
  state.palette = doc->tables.gradientKeys;
  state.animation = doc->animation;
  state.time = doc->time;
  std::memcpy(state.master, doc->master, sizeof state.master);
  return state;
}

// Puts a kept state back. The parameters go back only if the trees still have as many components
// with parameters as when they were kept; otherwise they stay as they are, while view, palette,
// animation, time and master inputs are restored all the same.
void Anim_RestoreState(sfuncSystem* doc, const KVanimatedState& state)
{
  if (componentsWithParams(doc) == state.params.size()) {
    ParamsBack back{&state.params, 0};
    arb_TraverseAll(&doc->tree, putParamsBack, &back);
  }
  doc->view = state.view;
  doc->tables.gradientKeys = state.palette;
  // The keys' icons are the document's own, made on demand: kept as they
  // are now.
  AccessPix* icons[kKeyframeCount];
  // The icon pointers are set aside around the assignment, which would otherwise replace them with
  // the ones in the kept state.
  std::memcpy(icons, doc->animation.icons, sizeof icons);
  doc->animation = state.animation;
  std::memcpy(doc->animation.icons, icons, sizeof icons);
  doc->time = state.time;
  std::memcpy(doc->master, state.master, sizeof state.master);
  doc->paramsChanged = 1;
}

// Frame 150 of 600 gives t = 0.25. The time is not clamped here, so a frame past the length gives
// more than 1.
void Anim_SetTime_fromframe(sfuncSystem* doc, int16_t mode, double frame)
{
  KVanimation& a = doc->animation;
  a.frame = frame;
  double t;
  if (mode != kAnimTimeRandom) {
    t = frame / double(std::max(a.length, 1));
  } else {
    // A period of 0 counts as 1, which avoids the division by zero. With a period of 2, t grows by
    // pi / 10 a frame from the random offset.
    const double period = doc->animPeriod == 0 ? 1.0 : double(doc->animPeriod);
    t = frame * kPi / (period * 5) + a.timeRandomOffset;
  }
  Anim_SetTime_fromlerp(doc, t);
}

// Keeps the animation's time and the document's own in step; set both through here.
void Anim_SetTime_fromlerp(sfuncSystem* doc, double t)
{
  doc->animation.t = t;
  doc->time = t;
}

// The three curves keep 0 and 1 in place and bend what lies between: t = 0.25 becomes 0.5 by
// square root, 0.0625 by square and 0.15625 by smoothstep. The square root gives 0 for a negative
// t instead of a NaN.
double Anim_EaseTime(const sfuncSystem* doc, double t)
{
  switch (doc->animation.easing) {
    case kEaseSquareRoot:
      return t > 0 ? std::sqrt(t) : 0.0;
    case kEaseSquare:
      return t * t;
    case kEaseSmoothstep:
      return (3 - 2 * t) * t * t;
    default:
      return t;
  }
}

double GetGlobalTime(const sfuncSystem* doc, int32_t count, double t, bool whole)
{
  const double eased = Anim_EaseTime(doc, t);
  if (count < 1)
    return eased;
  return whole ? eased * count : eased * (count - 1);
}

// ---- Per-frame update ----------------------------------------------------------

void Anim_Paramlists(sfuncSystem* doc, int16_t mode, int16_t updateMode, int32_t batchLength,
                     bool prepare)
{
  KVanimation& a = doc->animation;
  // Runs on the time as it was set, before the key modes clamp it below.
  Anim_PrepareMasterInputs(doc, batchLength, a.t);
  if (mode == kAnimKeysClamped || mode == kAnimKeysLooping) {
    // NaN is tested apart because clamp would let it through, and a NaN position has no whole key
    // number.
    const double t = std::isnan(a.t) ? 0.0 : std::clamp(a.t, 0.0, 1.0);
    Anim_SetTime_fromlerp(doc, t);
    Anim_lerpframe(doc, a.keyCount, t, mode == kAnimKeysLooping, updateMode != kAnimUpdateStill);
  } else if (mode == kAnimTimeRandom) {
    timeparamlists(doc, a.t, updateMode != kAnimUpdateStill);
  }
  // Reads a.t again: in the key modes it is the clamped time by now.
  UpdateMoviePosition(doc, a.t, updateMode);
  doc->paramsChanged = 1;
  KV_prepare_evaluation(doc, prepare);
}

// The keys around segment k, before it, at both its ends and after it. With 4 keys and k = 3 a
// loop gives 2, 3, 0, 1, and without one 2, 3, 3, 3. The repeated key is how control_params knows
// an end of the curve.
KVsegmentKeys Anim_segmentKeys(int k, int keyCount, bool loop)
{
  const int K = std::clamp(keyCount, 1, kKeyframeCount);
  if (loop) {
    // The remainder of a negative number is negative in C++, so K is added and the remainder taken
    // again: -1 becomes K - 1.
    auto wrap = [K](int i) { return ((i % K) + K) % K; };
    return {wrap(k - 1), wrap(k), wrap(k + 1), wrap(k + 2)};
  }
  auto clampKey = [K](int i) { return std::clamp(i, 0, K - 1); };
  return {clampKey(k - 1), clampKey(k), clampKey(k + 1), clampKey(k + 2)};
}

// Sets view, parameters and palette for time t between the keys. With fewer than two keys there is
// no segment to move along, and the document stays as it is.
void Anim_lerpframe(sfuncSystem* doc, int16_t keyCount, double t, bool loop, bool movie)
{
  KVanimation& a = doc->animation;
  const int K = std::min<int>(keyCount, kKeyframeCount);
  if (K <= 1)
    return;
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  // At t = 0 there is no smoothing, so the first frame lands on the first key exactly and later
  // ones drift from there.
  const bool smoothing = movie && a.randomDrift != 0 && t > 0;
  // A loop has one segment more, from the last key back to the first.
  const int segments = loop ? K : K - 1;
  // Smoothed values trail behind the curve, so t reaches 1 at about 0.89 of the run and the frames
  // left let them close in on the last key.
  if (smoothing)
    t = std::min(1.0, kSmoothedTimeScale * t);
  double position = segments * Anim_EaseTime(doc, t);

  if (a.cameraPath != 0 && a.pathLength > 0) {
    // The eased time as a distance along the camera path: a quarter of a path of length 8 is 2.
    const double target = position / segments * a.pathLength;
    if (target < a.pathLength) {
      campath_converge(doc, target, kCamPathStep, 0, segments, loop);
      // pathPosition is read as a fraction of the whole path and scaled back to segments, so the
      // parameters follow the same position as the camera.
      position = segments * std::min(a.pathPosition, 1.0);
    } else {
      a.pathPosition = 1.0;
      position = segments;
    }
  }

  position = std::clamp(position, 0.0, double(segments));
  // At the very end k equals the number of segments and f is 0; Anim_segmentKeys then gives the
  // last key, or key 0 in a loop, so no slot past the keys is read.
  const int k = int(position);  // within 0..16
  const double f = position - k;

  keycam camera;
  campath_interpolate(doc, k, K, f, loop, &camera);
  params_interpolate(doc, k, K, f, loop, smoothing);
  if (smoothing) {
    // The stored camera is the one last shown; the new one covers 6.6 percent of the way from it
    // to the curve.
    camera.x = a.cameraX + kDriftCamera * (camera.x - a.cameraX);
    camera.y = a.cameraY + kDriftCamera * (camera.y - a.cameraY);
    camera.h = a.cameraHalfSize + kDriftCamera * (camera.h - a.cameraHalfSize);
  }
  // Stored for the next smoothed frame, and without smoothing too, so that drift can start from
  // any frame.
  a.cameraX = camera.x;
  a.cameraY = camera.y;
  a.cameraHalfSize = camera.h;
  setViewFromCamera(doc, camera);
}

void params_interpolate(sfuncSystem* doc, int k, int keyCount, double f, bool loop, bool smoothing)
{
  BezierWalk walk{Anim_segmentKeys(k, keyCount, loop), f, smoothing};
  arb_TraverseAll(&doc->tree, tp_bezieraramlist, &walk);
  const KVanimation& a = doc->animation;
  // The palette is blended straight between the segment's two end keys; neither the outer keys nor
  // smoothing affect it.
  lerp_cpalette(&a.keys[walk.keys.k1].palette, &a.keys[walk.keys.k2].palette,
                &doc->tables.gradientKeys, f);
}

// Moves a component's unlocked parameters to noise around their defaults. It works in the
// handler's normalised range, so one spread fits parameters of different scales, and converts the
// result back at the end.
void tp_timerandomParamlist(smalltree*, gfunc* g, void* arg)
{
  auto& state = *static_cast<KVtimeRandomState*>(arg);
  const KVtables* tables =
      state.tables != nullptr ? state.tables : (g->doc != nullptr ? &g->doc->tables : nullptr);
  // Components passed over here and just below return before state.time goes on, so they take no
  // step of it.
  if (g->paramCount < 1 || g->handler == nullptr || tables == nullptr)
    return;
  if (g->family == kFamily11 && g->funcID == 28)
    return;
  const KVparamTriple current{g->A, g->B, g->C};
  double dA = 0, dB = 0, dC = 0;
  // The defaults are written into the component itself, so they are normalised from there and the
  // current values put back before those are normalised in turn.
  g->handler(g, kMsgDefaults, nullptr, nullptr, nullptr);
  g->handler(g, kMsgToNormalized, &dA, &dB, &dC);
  g->A = current.A;
  g->B = current.B;
  g->C = current.C;
  double nA = 0, nB = 0, nC = 0;
  g->handler(g, kMsgToNormalized, &nA, &nB, &nC);

  // A noise value of 512 leaves the default. One of 768 adds 256 * 0.0005859375 = 0.15, so a
  // default of 0.5 becomes 0.65; the clamp keeps the sum in the normalised range.
  auto target = [&](double time, double normalizedDefault) {
    return std::clamp((frandom1D(tables, time) - 512) * kRandomSpread + normalizedDefault, 0.0,
                      1.0);
  };
  double tA = nA, tB = nB, tC = nC;
  if (!locked(g, 0))
    tA = target(state.time, dA);
  // For these components B and C keep their current normalised values.
  const bool onlyA = g->funcID == 127 || (g->family == kFamily21 && g->funcID == 3);
  if (!onlyA) {
    // B and C read the noise at later times than A, so that the three do not move together.
    if (g->paramCount >= 2 && !locked(g, 1))
      tB = target(state.time + kRandomTimeB, dB);
    if (g->paramCount >= 3 && !locked(g, 2))
      tC = target(state.time + kRandomTimeC, dC);
  }
  // Smoothing is done on normalised values, so a step covers a tenth of the way whatever the
  // parameter's own scale.
  if (state.smoothing) {
    tA = nA + kDriftParams * (tA - nA);
    tB = nB + kDriftParams * (tB - nB);
    tC = nC + kDriftParams * (tC - nC);
  }
  g->handler(g, kMsgFromNormalized, &tA, &tB, &tC);
  // A locked parameter keeps its exact value (the normalised round trip of
  // a truncated parameter need not give it back).
  for (int i = 0; i < 3; ++i)
    if (locked(g, i))
      KV_param(g, i) = i == 0 ? current.A : (i == 1 ? current.B : current.C);
  // The next component in the walk reads the noise further on. What a component gets therefore
  // depends on its place in the walk.
  state.time += kRandomTimeNext;
}

// One state serves the whole walk and its time moves on with the components; doc->animation.t is
// not touched by it.
void timeparamlists(sfuncSystem* doc, double t, bool movie)
{
  KVtimeRandomState state{t, movie && doc->animation.randomDrift != 0 && t > 0, &doc->tables};
  arb_TraverseAll(&doc->tree, tp_timerandomParamlist, &state);
}

// Fills the first n entries of master inputs 3 to 8 with values constant over the batch.
void Anim_PrepareMasterInputs(sfuncSystem* doc, int32_t n, double t)
{
  const KVanimation& a = doc->animation;
  n = std::clamp(n, 0, kBatchCapacity);
  // The floor on the rate bounds the division below.
  const double rate = a.frameRate >= kMinFrameRate ? a.frameRate : kMinFrameRate;
  // Seconds into the animation: 600 frames at 25 a second and t = 0.5 give 12.
  const double s = a.length * t / rate;
  const double* d = doc->masterDoubles;  // d1..d6
  double* m3 = doc->master[2];
  double* m4 = doc->master[3];
  double* const m5to8[4] = {doc->master[4], doc->master[5], doc->master[6], doc->master[7]};
  for (int i = 0; i < n; ++i) {
    switch (doc->inputMode) {
      case 0:
      case 1:
      case 3:
        m3[i] = doc->inputMode == 3 ? d[0] : 4 * t;
        m4[i] = s;
        for (int k = 0; k < 4; ++k) {
          const bool live = doc->inputMode == 1;
          // Live inputs read as 0 while there is no world to take them from.
          m5to8[k][i] =
              live ? (gKovrelinWorld != nullptr ? gKovrelinWorld->liveInputs[k] : 0.0) : d[2 + k];
        }
        break;
      case 2: {
        m3[i] = s;
        int32_t step = 0;
        kvnum::trunc_i32(32 * frac(s * 0.03125 * d[1]), step);
        // A counter from 1 to 32 that repeats: with d[1] = 1 and s = 16, the fraction is 0.5, the
        // step 16 and the input 17.
        m4[i] = 1 + step;
        for (int k = 0; k < 4; ++k)
          m5to8[k][i] = kPi - 2 * kPi * frac(s * d[2 + k]);
        break;
      }
      default:
        // An input mode not listed leaves the inputs as they were.
        break;
    }
  }
}

// ---- Curves --------------------------------------------------------------------

double EvaluateBezier(double q0, double q1, double q2, double q3, double t)
{
  // The curve in powers of t, evaluated from the inside out; t = 0 gives q0 and t = 1 gives q3.
  const double c = 3 * (q1 - q0);
  const double b = 3 * (q2 - q1) - c;
  const double a = q3 - q0 - c - b;
  return q0 + t * (c + t * (b + a * t));
}

double EvaluateLogBezier(double p0, double p1, double p2, double p3, double t)
{
  // Moves the values up before the logarithm, which needs a positive argument: each point has to
  // be greater than -8888.
  constexpr double kShift = 8888;
  return std::exp(EvaluateBezier(std::log(p0 + kShift), std::log(p1 + kShift),
                                 std::log(p2 + kShift), std::log(p3 + kShift), t)) -
         kShift;
}

// The two inner Bezier points for the segment from p1 to p2, for A, B and C alike.
void control_params(const KVparamTriple* p0, const KVparamTriple* p1, const KVparamTriple* p2,
                    const KVparamTriple* p3, KVparamTriple* c1, KVparamTriple* c2)
{
  // The ends are told by pointer, not by value, so two different keys with equal values still
  // count as inner ones. Callers must pass the same triple twice at an end.
  const bool first = p0 == p1;
  const bool last = p3 == p2;
  auto inner = [&](double v0, double v1, double v2, double v3, double& o1, double& o2) {
    // At an end there is no neighbour to take a tangent from, so the inner point lies a third of
    // the way along the straight line: from 0 to 3 it is 1.
    o1 = first ? v1 + (v2 - v1) / 3 : v1 + Bezier_TGT(v1 - v0, v2 - v1, 1.0 / 3);
    o2 = last ? v2 - (v2 - v1) / 3 : v2 - Bezier_TGT(v2 - v1, v3 - v2, 1.0 / 3);
  };
  inner(p0->A, p1->A, p2->A, p3->A, c1->A, c2->A);
  inner(p0->B, p1->B, p2->B, p3->B, c1->B, c2->B);
  inner(p0->C, p1->C, p2->C, p3->C, c1->C, c2->C);
}

// Brings candidate parameters into the range the component's handler allows, by clamping them in
// its normalised form. Without a handler, and for the components listed first, they stay as given.
void limitparam(gfunc* g, double* a, double* b, double* c)
{
  if (g->handler == nullptr)
    return;
  // Family and function as one number: family 2 with function 16 is 144.
  const int key = (int(g->family) - 1) * 128 + g->funcID;
  if (inList(key, {20, 259, 897, 898}))
    return;
  // Parameters in these lists, and those labelled as a phase, may leave the normalised range.
  const bool limitA = !inList(key, {0, 657, 658, 659}) && !labelIsPhase(g, 0);
  const bool limitB = !inList(key, {144, 258, 383, 515, 516, 651, 664, 909}) && !labelIsPhase(g, 1);
  const bool limitC =
      !inList(key, {144, 258, 778, 779, 782, 791, 793, 897, 910}) && !labelIsPhase(g, 2);
  // The handler works on a copy holding the candidates, so the component
  // itself keeps its parameters.
  auto copy = std::make_unique<gfunc>(*g);
  copy->A = *a;
  copy->B = *b;
  copy->C = *c;
  double na = 0, nb = 0, nc = 0;
  copy->handler(copy.get(), kMsgToNormalized, &na, &nb, &nc);
  if (limitA)
    na = std::clamp(na, 0.0, 1.0);
  if (limitB)
    nb = std::clamp(nb, 0.0, 1.0);
  if (limitC)
    nc = std::clamp(nc, 0.0, 1.0);
  copy->handler(copy.get(), kMsgFromNormalized, &na, &nb, &nc);
  *a = copy->A;
  *b = copy->B;
  *c = copy->C;
}

// ---- Keys ----------------------------------------------------------------------

void Anim_TP_getkeyparam(smalltree*, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const KVkeyWalk*>(arg);
  const KVparamTriple& k = g->keyframes[w.key];
  // A locked parameter keeps its current value whatever the key holds.
  if (!locked(g, 0))
    g->A = k.A;
  if (!locked(g, 1))
    g->B = k.B;
  if (!locked(g, 2))
    g->C = k.C;
}

// Stores the current parameters as the key's triple, locked ones included, and counts the
// components stored; Anim_Write_KeyFrame keeps that count with the key.
void Anim_TP_setkeyparam(smalltree*, gfunc* g, void* arg)
{
  auto& w = *static_cast<KVkeyWalk*>(arg);
  if (g->paramCount < 1)
    return;
  g->keyframes[w.key] = KVparamTriple{g->A, g->B, g->C};
  ++w.count;
}

void Anim_TP_setcurparamfromlist(smalltree*, gfunc* g, void* arg)
{
  auto& w = *static_cast<KVkeyWalk*>(arg);
  // The list holds one triple for each component with parameters, in walk
  // order (as Anim_TP_setkeyparam counts them).
  if (g->paramCount < 1)
    return;
  if (w.list != nullptr && w.n < w.listLength) {
    const KVparamTriple& p = w.list[w.n];
    if (!locked(g, 0))
      g->A = p.A;
    if (!locked(g, 1))
      g->B = p.B;
    if (!locked(g, 2))
      g->C = p.C;
  }
  // The index moves on even when every parameter is locked, so the list stays in step with the
  // walk. Without a list it counts the components.
  if (w.n < w.listLength || w.list == nullptr)
    ++w.n;
}

// Moves the triples from w.key up by one. The last slot's old triple is lost, and slot w.key still
// holds its old one until a key is written there.
void Anim_TP_insertKFparam(smalltree* tree, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const KVkeyWalk*>(arg);
  ShiftWalk shift{w.key, kKeyframeCount - 2, 1};
  shiftTriples(tree, g, &shift);
}

// Moves the triples above w.key down by one over it; the last slot keeps its value.
void Anim_TP_deleteKFparam(smalltree* tree, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const KVkeyWalk*>(arg);
  ShiftWalk shift{w.key + 1, kKeyframeCount - 1, -1};
  shiftTriples(tree, g, &shift);
}

void Anim_TP_resampleKFparam(smalltree*, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const KVkeyWalk*>(arg);
  resampleTriples(g, w.from, w.to);
}

void Anim_TP_GuessNext(smalltree*, gfunc* g, void* arg)
{
  const auto& w = *static_cast<const KVkeyWalk*>(arg);
  if (g->paramCount < 1 || w.key < 2)
    return;
  // Goes on in a straight line from the last two keys: 3 and then 5 give 7, before the limits are
  // applied.
  const KVparamTriple& p = g->keyframes[w.key - 1];
  const KVparamTriple& q = g->keyframes[w.key - 2];
  double a = 2 * p.A - q.A, b = 2 * p.B - q.B, c = 2 * p.C - q.C;
  limitparam(g, &a, &b, &c);
  g->keyframes[w.key] = KVparamTriple{a, b, c};
}

// Makes the document show a key: view, palette and unlocked parameters. A key out of range or not
// in use changes nothing.
void Anim_Read_KeyFrame(sfuncSystem* doc, int16_t key)
{
  if (!validKey(key) || doc->animation.keys[key].inUse == 0)
    return;
  const KVkeyframe& k = doc->animation.keys[key];
  setViewFromCamera(doc, keycam{k.cameraX, k.cameraY, k.halfSize});
  doc->tables.gradientKeys = k.palette;
  KVkeyWalk walk{};
  walk.key = key;
  arb_TraverseAll(&doc->tree, Anim_TP_getkeyparam, &walk);
  doc->paramsChanged = 1;
}

// Shows a key and sets the time that belongs to it. A result of 0 stands both for the first key
// and for a key that cannot be selected.
double Anim_selectKey(sfuncSystem* doc, int16_t key, int16_t updateMode)
{
  if (!validKey(key) || doc->animation.keys[key].inUse == 0)
    return 0;
  Anim_Read_KeyFrame(doc, key);
  const int K = keyCountOf(doc);
  // Key 2 of 5 lies at 2 / 4 = 0.5; with fewer than two keys there is no interval to divide by.
  const double t = K < 2 ? double(key) : double(key) / (K - 1);
  Anim_SetTime_fromlerp(doc, t);
  Anim_PrepareMasterInputs(doc, kBatchCapacity, t);
  // Set before the movies are moved, as some movie modes count from the frame and not from t.
  doc->animation.frame = doc->animation.length * t;
  UpdateMoviePosition(doc, t, updateMode);
  return t;
}

void Anim_Write_KeyFrameView(sfuncSystem* doc, int16_t key)
{
  if (!validKey(key))
    return;
  KVkeyframe& k = doc->animation.keys[key];
  k.inUse = 1;
  k.cameraX = (doc->view.xmin + doc->view.xmax) / 2;
  k.cameraY = (doc->view.ymin + doc->view.ymax) / 2;
  // The half size is taken from the view's width alone, so reading the key back gives a square
  // view.
  k.halfSize = (doc->view.xmax - doc->view.xmin) / 2;
  k.palette = doc->tables.gradientKeys;
}

void Anim_Write_KeyFrame(sfuncSystem* doc, int16_t key)
{
  if (!validKey(key))
    return;
  Anim_Write_KeyFrameView(doc, key);
  KVkeyWalk walk{};
  walk.key = key;
  arb_TraverseAll(&doc->tree, Anim_TP_setkeyparam, &walk);
  doc->animation.keys[key].componentCount = uint16_t(walk.count);
}

void Anim_Add_KeyFrame(sfuncSystem* doc)
{
  const int K = keyCountOf(doc);
  if (K >= kKeyframeCount)
    return;
  // The new key goes into the first free slot before the count is raised to include it.
  Anim_Write_KeyFrame(doc, int16_t(K));
  doc->animation.keyCount = int16_t(K + 1);
  setKeyframeCounts(doc, K + 1);
}

// Opens a gap at `key`, which may equal the key count. It writes no new key: below the count, the
// slot still holds its old record, so the caller has to write one there.
void Anim_insert_KeyFrame(sfuncSystem* doc, int16_t key, bool withSubtrees)
{
  KVanimation& a = doc->animation;
  const int K = keyCountOf(doc);
  if (K >= kKeyframeCount || key < 0 || key > K)
    return;
  // From the top down, so that no record is overwritten before it has been moved.
  for (int k = K - 1; k >= key; --k)
    a.keys[k + 1] = a.keys[k];
  KVkeyWalk walk{};
  walk.key = key;
  walkTrees(doc, withSubtrees, Anim_TP_insertKFparam, &walk);
  a.keyCount = int16_t(K + 1);
  setKeyframeCounts(doc, K + 1);
}

void Anim_delete_KeyFrame(sfuncSystem* doc, int16_t key)
{
  KVanimation& a = doc->animation;
  const int K = keyCountOf(doc);
  if (K == 0 || key < 0 || key >= K)
    return;
  for (int k = key; k + 1 < K; ++k)
    a.keys[k] = a.keys[k + 1];
  KVkeyWalk walk{};
  walk.key = key;
  arb_TraverseAll(&doc->tree, Anim_TP_deleteKFparam, &walk);
  a.keys[K - 1].inUse = 0;
  a.keyCount = int16_t(K - 1);
  // After the removal the highest key is K - 2; the selection is held to it, or to 0 when no key
  // is left.
  a.selectedKey = int16_t(std::clamp<int>(a.selectedKey, 0, std::max(K - 2, 0)));
}

// Adds a key that carries on the movement of the last two.
void Anim_GuessNext_KeyFrame(sfuncSystem* doc)
{
  KVanimation& a = doc->animation;
  const int K = keyCountOf(doc);
  if (K >= kKeyframeCount)
    return;
  Anim_Add_KeyFrame(doc);
  const int n = K;  // the new key
  // With fewer than two earlier keys there is no direction to follow, and the new key stays a copy
  // of the current state.
  if (n + 1 <= 2)
    return;
  KVkeyframe& next = a.keys[n];
  const KVkeyframe& p = a.keys[n - 1];
  const KVkeyframe& q = a.keys[n - 2];
  next.cameraX = 2 * p.cameraX - q.cameraX;
  next.cameraY = 2 * p.cameraY - q.cameraY;
  next.halfSize = 2 * p.halfSize - q.halfSize;
  next.palette = p.palette;
  KVkeyWalk walk{};
  walk.key = n;
  arb_TraverseAll(&doc->tree, Anim_TP_GuessNext, &walk);
}

// Changes the number of keys over the same course. Parameters are resampled, while cameras and
// palettes are copied from whole keys.
void Anim_ResampleKey(sfuncSystem* doc, int16_t count)
{
  KVanimation& a = doc->animation;
  const int from = keyCountOf(doc);
  const int to = std::clamp<int>(count, 1, kKeyframeCount);
  if (from < 1 || from == to)
    return;
  // New key records are copies of the old key nearest in time.
  KVkeyframe old[kKeyframeCount];
  // A copy is needed because a record may be overwritten before a later key takes it as its
  // source.
  std::copy(std::begin(a.keys), std::end(a.keys), std::begin(old));
  for (int k = 0; k < kKeyframeCount; ++k) {
    if (k < to) {
      // From 3 keys to 5 the sources are 0, 1, 1, 2, 2, as lround takes halves away from zero.
      const int source = to < 2 ? 0 : int(std::lround(double(k) * (from - 1) / (to - 1)));
      a.keys[k] = old[std::clamp(source, 0, from - 1)];
      a.keys[k].inUse = 1;
    } else {
      a.keys[k].inUse = 0;
    }
  }
  KVkeyWalk walk{};
  walk.from = from;
  walk.to = to;
  // Walks the main tree alone; the sub-trees follow below, each from its own key count.
  arb_TraverseST(&doc->tree, Anim_TP_resampleKFparam, &walk);
  a.keyCount = int16_t(to);
  doc->tree.kind = int16_t(to);
  a.selectedKey = int16_t(std::clamp<int>(a.selectedKey, 0, to - 1));
  Anim_ResampleSubKeyFrames(doc, int16_t(to));
}

void Anim_ResampleSubKeyFrames(sfuncSystem* doc, int16_t count)
{
  const int to = std::clamp<int>(count, 1, kKeyframeCount);
  for (smalltree* t : doc->embedded) {
    if (t == nullptr)
      continue;
    KVkeyWalk walk{};
    // A sub-tree's count can differ from the main tree's, so its own is the starting point. One
    // without keys has nothing to resample and just takes the new count.
    walk.from = std::clamp<int>(t->kind, 0, kKeyframeCount);
    walk.to = to;
    if (walk.from >= 1 && walk.from != to)
      arb_TraverseST(t, Anim_TP_resampleKFparam, &walk);
    t->kind = int16_t(to);
  }
}

// ---- Movie inputs ----------------------------------------------------------------

int32_t Anim_movieTime(const KVmovieClock& clock, uint8_t movieMode, uint32_t start,
                       double docFrameRate, double frame, double easedTime)
{
  if (clock.timeScale <= 0 || clock.rate100 <= 0)
    return 0;
  const double S = clock.timeScale;
  // Movie time units in one movie frame: a scale of 600 at 50 frames a second (rate100 = 5000)
  // gives 12.
  const double perMovieFrame = S / (clock.rate100 * 0.01);
  const double rate = docFrameRate >= kMinFrameRate ? docFrameRate : kMinFrameRate;
  double T;
  // With that movie, start 10, frame 50 and a document rate of 25, mode 1 (the document's real
  // time) gives 120 + 1200 = 1320. Mode 2 (a movie frame for each document frame) gives 720, mode
  // 3 (half that speed) 420 and mode 4 (a quarter) 270. Other modes spread the movie's duration
  // over the eased time.
  switch (movieMode) {
    case 1:
      T = perMovieFrame * start + S / rate * frame;
      break;
    case 2:
      T = perMovieFrame * (double(start) + frame);
      break;
    case 3:
      T = perMovieFrame * start + perMovieFrame * frame * 0.5;
      break;
    case 4:
      T = perMovieFrame * start + perMovieFrame * frame * 0.25;
      break;
    default:
      T = perMovieFrame * start + clock.duration * easedTime;
      break;
  }
  int32_t time = 0;
  if (!kvnum::trunc_i32(T, time))
    return 0;
  // Mode 1 plays round and round: with a duration of 1000, 1320 becomes 320, and a negative time
  // of -50 becomes 950.
  if (movieMode == 1 && clock.duration > 0)
    time = ((time % clock.duration) + clock.duration) % clock.duration;
  return time;
}

void UpdateMoviePosition(sfuncSystem* doc, double t, int16_t updateMode)
{
  if (doc->inputCount == 0)
    return;
  const double eased = Anim_EaseTime(doc, t);
  for (KVinputSlot& slot : doc->inputs) {
    if (slot.inUse == 0 || slot.picture == nullptr || slot.movieOpen == 0)
      continue;
    // A held movie stays on its frame unless the update is forced.
    if (slot.movieHold != 0 && updateMode != kAnimUpdateForced)
      continue;
    KVmovieClock clock{};
    if (!KV_slotMovieClock(&slot, &clock.timeScale, &clock.duration, &clock.rate100))
      continue;
    KV_showSlotMovieFrame(
        &slot, Anim_movieTime(clock, slot.movieMode, slot.startValue, doc->animation.frameRate,
                              doc->animation.frame, eased));
  }
}
