// What a wait observer sees of a wait begun while another is shown: the first wait's time
// when the nested read starts (after a second of it), and the first time the nested wait
// tells. A nested wait that ends with the one shown tells no less than the first had waited.
// The waits are long (as long as the fuse), and `end` ends them once the nested one has told,
// so that each step comes in its turn however slowly a loaded machine gets to it.
#pragma once

#include <chrono>
#include <functional>

namespace qvtest {

struct NestedWait {
    std::function<void()> read;
    std::function<void()> end;
    std::chrono::milliseconds nestedAt{-1};
    std::chrono::milliseconds nestedFirstTold{-1};
    bool inside = false;

    void told(std::chrono::milliseconds waited)
    {
        using namespace std::chrono_literals;
        if (inside) {
            if (nestedFirstTold.count() < 0) {
                nestedFirstTold = waited;
                if (end)
                    end();
            }
            return;
        }
        if (nestedAt.count() >= 0 || waited < 1000ms)
            return;
        nestedAt = waited;
        inside = true;
        read();
        inside = false;
    }
};

} // namespace qvtest
