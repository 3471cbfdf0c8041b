/*
 * Hands the detail container one factory for each of two pages, keyed by the page's layout name.
 * Registration builds no page: a factory makes a fresh controller when called, fills it in and
 * returns it as a plain view controller. The lambdas capture nothing, so a registration keeps no
 * session or page alive.
 */
#include "src/screens/analysis/vx_analysis_pages.h"

#include <memory>

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"
#include "src/screens/analysis/vx_session_detail_heart_rate_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"

void VXRegisterSessionAnalysisPages() {
  VXSessionDetailPages::registerPage(VXSessionDetailGraphViewController::kNibName,
                                     [](const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXSlidingTabViewController>& tabs)
                                         -> std::shared_ptr<platform::ui::ViewController> {
                                       auto page =
                                           std::make_shared<VXSessionDetailGraphViewController>();
                                       // The session and the tab controller are both set before
                                       // the page is returned, so whoever receives it finds them
                                       // in place.
                                       page->setSession(session);
                                       page->slidingTabViewController = tabs;
                                       return page;
                                     });
  VXSessionDetailPages::registerPage(
      VXSessionDetailHeartRateViewController::kNibName,
      [](const std::shared_ptr<VXDatabaseSession>& session,
         const std::shared_ptr<VXSlidingTabViewController>& tabs)
          -> std::shared_ptr<platform::ui::ViewController> {
        auto page = std::make_shared<VXSessionDetailHeartRateViewController>();
        page->setSession(session);
        page->slidingTabViewController = tabs;
        return page;
      });
}
