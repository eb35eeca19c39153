#pragma once
// Draws laid-out pages on a paged device: the PDF writer, a printer, or the preview's printer.
// The same code for all three, so the preview shows what the paper gets.

#include "reports/page_builder.h"

#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace plvx::reports {

// `painter` is active on `device`; the device's page layout is set and its origin is the
// paper's corner.
void paintPages(const std::vector<Page>& pages, QPainter& painter, QPagedPaintDevice& device);

}  // namespace plvx::reports
