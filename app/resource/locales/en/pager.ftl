
## pager
pager_buttons_note = Use the buttons or swipe to change the page.
pager_carina = Carina Nebula
pager_carina_fact = A stellar nursery about 7,500 light-years away.
pager_earth = Earth
pager_earth_fact = The only world known to carry life.
pager_mars = Mars
pager_mars_fact = Home of Olympus Mons, the tallest volcano in the Solar System.
pager_next = Next
pager_pillars = Pillars of Creation
pager_pillars_fact = Columns of gas and dust where new stars form.
pager_position = Page { $page } of { $count }
pager_previous = Previous
pager_reverse = Reverse order
pager_saturn = Saturn
pager_saturn_fact = Its rings are mostly water ice.
pager_tour_subtitle = A short tour through the sky.
pager_tour_title = Sky tour
