#pragma once
// The wait cursor for as long as the guard lives, however the scope is left (an early return, an
// error on its way to the guarded boundary): no dialog ends with the cursor stuck on "busy".

namespace plvx::ui {

class BusyCursor {
public:
    // `show` false: nothing happens (a step that is busy only in some of its forms).
    explicit BusyCursor(bool show = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};

}  // namespace plvx::ui
