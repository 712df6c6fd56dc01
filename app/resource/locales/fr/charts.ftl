
## chart
chart_axes = Axes

## charts
charts_day_fri = ven.
charts_day_mon = lun.
charts_day_sat = sam.
charts_day_sun = dim.
charts_day_thu = jeu.
charts_day_tue = mar.
charts_day_wed = mer.
charts_examples_subtitle = Graphiques construits à partir de spécifications.
charts_examples_title = Exemples
charts_flux_above = { $delta } au-dessus de la moyenne
charts_flux_ago = il y a { $minutes } min
charts_flux_average = Moyenne { $value }
charts_flux_below = { $delta } sous la moyenne
charts_flux_cloud = Couverture nuageuse
charts_flux_key_average = Moyenne
charts_flux_key_cloud = Nuages
charts_flux_key_flux = Flux
charts_flux_new = Nouvelle mesure
charts_flux_now = maintenant
charts_flux_subtitle = Mesures du flux solaire reçues en direct.
charts_flux_title = Flux solaire en direct
charts_flux_unit = W/m²
charts_mirror_after = Après
charts_mirror_before = Avant
charts_mirror_lost = Perdu
charts_mirror_subtitle = Deux séries en miroir autour d’un axe.
charts_mirror_title = Barres en miroir
charts_nights_cell = { $day } : { $hours } h
charts_nights_cell_closed = { $day } : fermé
charts_nights_closed = { $count } nuits fermées
charts_nights_key_closed = Fermé
charts_nights_less = Moins
charts_nights_more = Plus
charts_nights_subtitle = Heures d’observation par nuit, semaine après semaine.
charts_nights_title = Nuits d’observation
charts_nights_unit = heures
charts_nights_week = Semaine
charts_replay = Rejouer
charts_spectra_caption = Raies d’émission de l’hydrogène, de l’hélium et du sodium.
charts_spectra_subtitle = Raies spectrales dans le domaine visible.
charts_spectra_title = Spectres
charts_spectra_visible = Lumière visible
