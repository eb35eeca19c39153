#pragma once
// The grid of an insurance's fee steps (number, name, fee), as the rate dialog and the step
// choice show it.

#include "storage/app_context.h"

#include <utility>

class QTableView;
class QWidget;

namespace plvx::ui {
class QueryModel;
}

namespace plvx::billing {

// The model and its grid, both children of `parent`.
std::pair<ui::QueryModel*, QTableView*> insuranceStepGrid(AppContext& app, int vnr, QWidget* parent);

}  // namespace plvx::billing
