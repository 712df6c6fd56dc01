
## chart
chart_axes = Axes

## charts
charts_day_fri = Fri
charts_day_mon = Mon
charts_day_sat = Sat
charts_day_sun = Sun
charts_day_thu = Thu
charts_day_tue = Tue
charts_day_wed = Wed
charts_examples_subtitle = Charts built from specifications.
charts_examples_title = Examples
charts_flux_above = { $delta } above average
charts_flux_ago = { $minutes } min ago
charts_flux_average = Average { $value }
charts_flux_below = { $delta } below average
charts_flux_cloud = Cloud cover
charts_flux_key_average = Average
charts_flux_key_cloud = Cloud
charts_flux_key_flux = Flux
charts_flux_new = New reading
charts_flux_now = now
charts_flux_subtitle = Solar flux readings arriving live.
charts_flux_title = Live solar flux
charts_flux_unit = W/m²
charts_mirror_after = After
charts_mirror_before = Before
charts_mirror_lost = Lost
charts_mirror_subtitle = Two series mirrored around one axis.
charts_mirror_title = Mirrored bars
charts_nights_cell = { $day }: { $hours } h
charts_nights_cell_closed = { $day }: closed
charts_nights_closed = { $count } nights closed
charts_nights_key_closed = Closed
charts_nights_less = Less
charts_nights_more = More
charts_nights_subtitle = Observing hours per night, week by week.
charts_nights_title = Observing nights
charts_nights_unit = hours
charts_nights_week = Week
charts_replay = Replay
charts_spectra_caption = Emission lines of hydrogen, helium and sodium.
charts_spectra_subtitle = Spectral lines across the visible range.
charts_spectra_title = Spectra
charts_spectra_visible = Visible light
