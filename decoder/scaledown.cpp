#include "decoder/scaledown.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvdecoder {

namespace {

// Where the source's columns fall in the result: for each result column,
// its first source column and the weight of each source column it covers
// (a column at the edge of two result pixels is split between them).
struct ColumnSpan
{
  int32_t first = 0;
  std::vector<double> weights;
};

std::vector<ColumnSpan> spansOf(int32_t from, int32_t to)
{
  std::vector<ColumnSpan> spans(static_cast<size_t>(to));
  const double step = double(from) / to;
  for (int32_t x = 0; x < to; ++x) {
    const double start = x * step, end = (x + 1) * step;
    ColumnSpan& span = spans[size_t(x)];
    span.first = int32_t(std::floor(start));
    for (int32_t c = span.first; c < from && c < end; ++c)
      span.weights.push_back(std::min<double>(end, c + 1) - std::max<double>(start, c));
  }
  return spans;
}

// Adds `weight` times the source row, made `spans.size()` wide, to `sums`.
void addRow(const uint8_t* row, const std::vector<ColumnSpan>& spans, double weight,
            std::vector<double>& sums)
{
  for (size_t x = 0; x < spans.size(); ++x) {
    const ColumnSpan& span = spans[x];
    double channel[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < span.weights.size(); ++k) {
      const uint8_t* p = row + (size_t(span.first) + k) * 4;
      for (int c = 0; c < 4; ++c)
        channel[c] += span.weights[k] * p[c];
    }
    for (int c = 0; c < 4; ++c)
      sums[x * 4 + size_t(c)] += weight * channel[c];
  }
}

}  // namespace

bool scaleDown(const kvimg::Pixels& source, int32_t width, int32_t height, kvimg::Pixels* out)
{
  if (width <= 0 || height <= 0 || width > source.width || height > source.height ||
      source.argb.size() < size_t(source.width) * size_t(source.height) * 4)
    return false;
  const std::vector<ColumnSpan> spans = spansOf(source.width, width);
  const double stepY = double(source.height) / height;
  const double area = (double(source.width) / width) * stepY;
  kvimg::Pixels made;
  made.width = width;
  made.height = height;
  made.argb.resize(size_t(width) * size_t(height) * 4);
  std::vector<double> sums(size_t(width) * 4);
  const size_t rowBytes = size_t(source.width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    std::fill(sums.begin(), sums.end(), 0.0);
    const double start = y * stepY, end = (y + 1) * stepY;
    for (int32_t r = int32_t(std::floor(start)); r < source.height && r < end; ++r) {
      const double weight = std::min<double>(end, r + 1) - std::max<double>(start, r);
      addRow(source.argb.data() + size_t(r) * rowBytes, spans, weight, sums);
    }
    uint8_t* row = made.argb.data() + size_t(y) * size_t(width) * 4;
    for (size_t i = 0; i < sums.size(); ++i)
      row[i] = uint8_t(std::clamp(std::lround(sums[i] / area), 0L, 255L));
  }
  *out = std::move(made);
  return true;
}

}  // namespace kvdecoder
